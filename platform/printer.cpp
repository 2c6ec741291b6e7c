#include "platform/printer.h"

#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/vectors.h"

extern char **environ;

namespace {

constexpr int kCriticalErrorInterrupt = 0x24;
constexpr const char *kDefaultFileName = "PRINTOUT.TXT";
constexpr int kHeldSize = 4096;

enum TargetKind { kTargetFile, kTargetDevice, kTargetCommand };

struct PrinterState {
  std::string target;  // "" the default file
  int charset = kPrinterCharsetDefault;
  // The open job.
  int fd = -1;
  int kind = kTargetFile;
  pid_t command = -1;
  bool utf8 = false;
  uint8_t held[kHeldSize] = {};
  int heldCount = 0;
  // The open target can never take another byte: the command has closed
  // its input (or ended) or the device has gone away.  Trying again cannot
  // help, so the job must end as failed rather than wait for Esc.
  bool gone = false;
  // The target's end failed; told once the command has ended too.
  bool endFailed = false;
};
PrinterState printer;

// Code page 437's upper half as UTF-8, at most 3 bytes each.
struct Utf8Table {
  bool built = false;
  // The last byte of each entry stays 0, so printerWrite can copy an entry up to its zero.
  char bytes[128][4] = {};
};
Utf8Table utf8Table;

// Converts 80h..FFh once, for the first job that needs it. Byte 81h (i = 1) becomes C3 BC, and the
// line-drawing byte C4h takes three bytes, E2 94 80. A byte that cannot be converted prints as
// '?'.
void buildUtf8Table() {
  utf8Table.built = true;
  iconv_t converter = iconv_open("UTF-8", "CP437");
  for (int i = 0; i < 128; ++i) {
    char *out = utf8Table.bytes[i];
    if (converter == reinterpret_cast<iconv_t>(-1)) {
      out[0] = '?';
      continue;
    }
    char in[1] = {static_cast<char>(0x80 + i)};
    char *inPointer = in;
    char *outPointer = out;
    size_t inLeft = 1;
    size_t outLeft = 3;
    // Back to the initial state, so that a failed byte cannot disturb the next one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) {
      std::memset(out, 0, 4);
      out[0] = '?';
    }
  }
  if (converter != reinterpret_cast<iconv_t>(-1)) {
    iconv_close(converter);
  }
}

bool goneForGood(int error) { return error == EPIPE || error == ENODEV || error == ENXIO; }

// Whatever is not listed, such as EAGAIN from a full pipe, counts as not ready, which the caller
// may retry.
int dosErrorOf(int error) {
  switch (error) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case EACCES:
    case EPERM: return kDosAccessDenied;
    default: return kDosNotReady;
  }
}

std::string defaultFilePath() {
  std::string directory = dosDataDirectory();
  if (directory.empty()) {
    directory = ".";
  }
  if (directory.back() != '/') {
    directory += '/';
  }
  return directory + kDefaultFileName;
}

// The command runs through the shell because it is the user's own command
// line from the options, never text from the data.  It gets a process group
// of its own, so that ending it ends whatever the shell started for it, and
// SIGPIPE back as its default (ignored signals would stay ignored in it).
int openCommand(const char *commandLine) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const char *argv[] = {"/bin/sh", "-c", commandLine, nullptr};
  pid_t child = -1;
  int spawned = posix_spawn(&child, "/bin/sh", &actions, &attributes, const_cast<char **>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (spawned != 0) {
    close(pipeEnds[1]);
    return -1;
  }
  // A command that stops reading must not block us.
  fcntl(pipeEnds[1], F_SETFL, fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
  printer.command = child;
  return pipeEnds[1];
}

// 0 when the command ended well, -1 when it failed, kPrinterEndPending while
// it runs after `waitMicroseconds`.
int pollCommand(int64_t waitMicroseconds) {
  if (printer.command < 0) {
    return 0;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(waitMicroseconds);
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(printer.command, &status, WNOHANG);
    if (ended < 0 && errno == EINTR) {
      continue;
    }
    if (ended != 0) {
      printer.command = -1;
      return (ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return kPrinterEndPending;
    }
    usleep(1000);
  }
}

// Ends the command's whole group: asked first, then made.  A stopped one (a
// command reading the terminal from the background) is woken to hear it.
// The shell is reaped last, so that its group id cannot pass to another
// process while the group is still being ended.
void stopCommand() {
  const pid_t command = printer.command;
  if (command < 0) {
    return;
  }
  kill(-command, SIGTERM);
  kill(-command, SIGCONT);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  for (;;) {
    siginfo_t info{};
    const int seen = waitid(P_PID, static_cast<id_t>(command), &info, WEXITED | WNOHANG | WNOWAIT);
    if ((seen == 0 && info.si_pid == command) || (seen < 0 && errno != EINTR) ||
        std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    usleep(1000);
  }
  kill(-command, SIGKILL);  // what would not go, and what the shell left behind
  int status = 0;
  while (waitpid(command, &status, 0) < 0 && errno == EINTR) {
  }
  printer.command = -1;
}

void closeTarget() {
  if (printer.fd >= 0) {
    close(printer.fd);
  }
  printer.fd = -1;
  printer.heldCount = 0;
  printer.gone = false;
}

bool openJob() {
  // A reader that goes away (a command, a FIFO, a socket's peer) must fail
  // the write with EPIPE, not end the program.
  signal(SIGPIPE, SIG_IGN);
  stopCommand();  // a job left unfinished does not run beside the new one
  printer.heldCount = 0;
  printer.gone = false;
  const std::string &target = printer.target;
  if (!target.empty() && target[0] == '|') {
    printer.kind = kTargetCommand;
    printer.fd = target.size() > 1 ? openCommand(target.c_str() + 1) : -1;
  } else {
    const std::string path = target.empty() ? defaultFilePath() : target;
    struct stat info;
    printer.kind = (stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) ? kTargetDevice : kTargetFile;
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (printer.kind == kTargetFile) {
      flags |= O_APPEND | O_CREAT;
    }
    printer.fd = open(path.c_str(), flags, 0644);
  }
  if (printer.fd < 0) {
    return false;
  }
  printer.utf8 = printer.charset == kPrinterCharsetUtf8 ||
                 (printer.charset == kPrinterCharsetDefault && printer.kind != kTargetDevice);
  if (printer.utf8 && !utf8Table.built) {
    buildUtf8Table();
  }
  return true;
}

void raiseNotReady() { raiseInterrupt(kCriticalErrorInterrupt, kCriticalNotReady); }

}  // namespace

void printerSetTarget(const char *target) { printer.target = target != nullptr ? target : ""; }

const char *printerTarget() { return printer.target.c_str(); }

void printerSetCharset(int charset) { printer.charset = charset; }

bool printerCommandOnPath(const char *name) {
  const char *path = std::getenv("PATH");
  if (path == nullptr || name == nullptr || *name == 0 || std::strchr(name, '/') != nullptr) {
    return false;
  }
  std::string list = path;
  size_t start = 0;
  // `<=` lets a trailing colon give one last empty entry, the current directory: for "/bin:" the
  // second round starts at 5, the length of the list.
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    std::string directory = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (directory.empty()) {
      directory = ".";
    }
    std::string candidate = directory + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string::npos) {
      break;
    }
    start = colon + 1;
  }
  return false;
}

uint8_t biosPrinterStatus() {
  if (printer.fd < 0 && !openJob()) {
    return kPrinterIoError | kPrinterTimeOut;
  }
  return kPrinterNotBusy | kPrinterSelected;
}

int printerFlush() {
  if (printer.fd < 0) {
    return printer.heldCount == 0 ? 0 : kDosNotReady;
  }
  if (printer.gone) {
    return printer.heldCount == 0 ? 0 : kDosGeneralFailure;
  }
  int done = 0;
  while (done < printer.heldCount) {
    ssize_t n = write(printer.fd, printer.held + done, printer.heldCount - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // A write that takes nothing without an error is treated as a busy target.
      const int error = n < 0 ? errno : EAGAIN;
      // Moves the unsent rest to the front so that a retry sends nothing twice: with 100 held and
      // 60 taken, bytes 60..99 move to 0..39 and 40 stay held.
      std::memmove(printer.held, printer.held + done, printer.heldCount - done);
      printer.heldCount -= done;
      if (goneForGood(error)) {
        printer.gone = true;
        return kDosGeneralFailure;
      }
      return dosErrorOf(error);
    }
    done += static_cast<int>(n);
  }
  printer.heldCount = 0;
  return 0;
}

// `*written` counts the program's bytes, not the UTF-8 bytes they become, and a counted byte may
// still be held here.
int printerWrite(const void *buffer, uint16_t count, uint16_t *written) {
  *written = 0;
  if (printer.fd < 0 && !openJob()) {
    raiseNotReady();
    return kDosNotReady;
  }
  if (printer.gone) {
    return kDosGeneralFailure;
  }
  const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
  for (uint16_t i = 0; i < count; ++i) {
    // The most one byte can become.
    if (printer.heldCount + 3 > kHeldSize) {
      // Reached once 4094 bytes are held. Byte `i` has not been taken yet and `*written` equals
      // `i`, so after an error the caller can go on from there.
      int error = printerFlush();
      if (error == kDosGeneralFailure) {
        return error;
      }
      if (error != 0) {
        raiseNotReady();
        return error;
      }
    }
    const uint8_t byte = bytes[i];
    if (printer.utf8 && byte >= 0x80) {
      for (const char *p = utf8Table.bytes[byte - 0x80]; *p != 0; ++p) {
        printer.held[printer.heldCount++] = static_cast<uint8_t>(*p);
      }
    } else {
      printer.held[printer.heldCount++] = byte;
    }
    *written = static_cast<uint16_t>(i + 1);
  }
  return 0;
}

int printerEndJob(int64_t waitMicroseconds) {
  if (printer.fd >= 0) {
    // The caller flushes with its own retries (and Esc); what is still held
    // now is lost.
    if ((printer.heldCount > 0 && printerFlush() != 0) || printer.gone) {
      printer.endFailed = true;
    }
    closeTarget();
  }
  printer.heldCount = 0;
  const int command = pollCommand(waitMicroseconds);
  if (command == kPrinterEndPending) {
    return kPrinterEndPending;
  }
  const bool failed = printer.endFailed || command != 0;
  printer.endFailed = false;
  return failed ? -1 : 0;
}

void printerStopJob() {
  closeTarget();
  stopCommand();
  printer.endFailed = false;
}

bool printerJobOpen() { return printer.fd >= 0 || printer.command >= 0; }

void resetPrinter() {
  printerStopJob();
  printer.target.clear();
  printer.charset = kPrinterCharsetDefault;
}
