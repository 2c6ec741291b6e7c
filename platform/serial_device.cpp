// The host-device backend: a tty (a serial port, a USB adapter, a
// pseudo-terminal) set raw from the BIOS line byte, held exclusively.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/serial_internal.h"

namespace {

// Output the device may hold before "transmitter empty": about a 16550's
// FIFO, so that the organizer's XOFF stops us within a few characters.
constexpr int kOutputQueueLimit = 16;
constexpr int kDrainMilliseconds = 2000;
constexpr int kReadChunk = 256;

}  // namespace

struct DeviceLine {
  int fd = -1;
  termios saved{};
  bool savedValid = false;
  std::string lockPath;  // the UUCP lock file we made, if any
  // Received bytes not yet handed out, with the PARMRK marks still in.
  uint8_t input[kReadChunk * 2] = {};
  int inputStart = 0;
  int inputEnd = 0;
  bool countersValid = false;
  int overruns = 0;
};

namespace {

speed_t speedOf(uint8_t lineByte) {
  static const speed_t kSpeeds[] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};
  return kSpeeds[(lineByte >> 5) & 7];
}

// The line byte as termios: raw, no modem control, no flow control of the
// kernel's (XON and XOFF are the driver's own characters), errors marked.
void programTermios(termios *tio, uint8_t lineByte) {
  deviceTermiosFor(lineByte, tio);
}

}  // namespace

void deviceTermiosFor(uint8_t lineByte, termios *tio) {
  cfmakeraw(tio);
  tio->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT | ISTRIP);
  tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
  tio->c_cflag |= CLOCAL | CREAD;
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio->c_cflag |= kSizes[lineByte & 3];
  if ((lineByte & 0x04) != 0) {
    tio->c_cflag |= CSTOPB;
  }
  if ((lineByte & 0x08) != 0) {
    tio->c_cflag |= PARENB;
    if ((lineByte & 0x10) == 0) {
      tio->c_cflag |= PARODD;
    }
    tio->c_iflag |= INPCK;
  }
  // Parity and framing errors (and breaks) arrive as FF 00 x; a real FF as FF FF.
  tio->c_iflag |= PARMRK;
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 0;
  cfsetispeed(tio, speedOf(lineByte));
  cfsetospeed(tio, speedOf(lineByte));
}

namespace {

SerialFailure failureOf(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return kSerialFailureNoDevice;
    case EACCES:
    case EPERM:
    case EROFS:
      return kSerialFailurePermission;
    case EBUSY:
    case EWOULDBLOCK:
      return kSerialFailureBusy;
    default:
      return kSerialFailureOther;
  }
}

std::string groupOf(const char *path) {
  struct stat info {};
  if (stat(path, &info) != 0) {
    return "dialout";
  }
  struct group *entry = getgrgid(info.st_gid);
  return entry != nullptr ? entry->gr_name : "dialout";
}

// The UUCP lock (LCK..ttyS0 in /var/lock) that minicom, picocom and
// ModemManager look at.  0 when we hold it or locks are not kept here, -1
// when a live process holds it.
int takeUucpLock(const char *path, std::string *lockPath) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) {
    return 0;
  }
  std::string name = resolved;
  if (name.rfind("/dev/", 0) == 0) {
    name = name.substr(5);
  }
  for (char &c : name) {
    if (c == '/') {
      c = '_';
    }
  }
  const char *directory = "/var/lock";
  if (access(directory, W_OK) != 0) {
    return 0;
  }
  std::string file = std::string(directory) + "/LCK.." + name;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char text[16];
      int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
      ssize_t written = write(fd, text, static_cast<size_t>(length));
      close(fd);
      if (written != length) {
        unlink(file.c_str());
        return 0;
      }
      *lockPath = file;
      return 0;
    }
    if (errno != EEXIST) {
      return 0;
    }
    // Someone's lock: stale when its process is gone.
    FILE *existing = std::fopen(file.c_str(), "r");
    long pid = 0;
    if (existing != nullptr) {
      if (std::fscanf(existing, "%ld", &pid) != 1) {
        pid = 0;
      }
      std::fclose(existing);
    }
    if (pid > 0 && pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
      return -1;
    }
    unlink(file.c_str());
  }
  return 0;
}

void fillInput(DeviceLine *line, bool *lost) {
  if (line->inputStart > 0) {
    std::memmove(line->input, line->input + line->inputStart, static_cast<size_t>(line->inputEnd - line->inputStart));
    line->inputEnd -= line->inputStart;
    line->inputStart = 0;
  }
  int room = static_cast<int>(sizeof line->input) - line->inputEnd;
  if (room <= 0) {
    return;
  }
  ssize_t count = read(line->fd, line->input + line->inputEnd, static_cast<size_t>(room < kReadChunk ? room : kReadChunk));
  if (count > 0) {
    line->inputEnd += static_cast<int>(count);
    return;
  }
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
    return;
  }
  if (count == 0) {
    // A raw tty with VMIN 0 reads 0 when it is empty, and also after a
    // hang-up: poll tells them apart.
    struct pollfd fd = {line->fd, POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      *lost = true;
    }
    return;
  }
  *lost = true;
}

#ifdef TIOCGICOUNT
// Overruns are counted by the driver, not marked in the data.
bool overrunSinceLastLook(DeviceLine *line) {
  struct serial_icounter_struct counters {};
  if (ioctl(line->fd, TIOCGICOUNT, &counters) != 0) {
    return false;
  }
  bool risen = line->countersValid && counters.overrun + counters.buf_overrun != line->overruns;
  line->overruns = counters.overrun + counters.buf_overrun;
  line->countersValid = true;
  return risen;
}
#else
bool overrunSinceLastLook(DeviceLine *) { return false; }
#endif

}  // namespace

DeviceLine *deviceOpen(const char *path, uint8_t lineByte, SerialFailure *failure, std::string *group) {
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *failure = failureOf(errno);
    if (*failure == kSerialFailurePermission) {
      *group = groupOf(path);
    }
    return nullptr;
  }
  if (!isatty(fd)) {
    close(fd);
    *failure = kSerialFailureOther;
    return nullptr;
  }
  // Another program that opens the device after us is refused (TIOCEXCL) and
  // one that locks it as we do sees our lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    *failure = kSerialFailureBusy;
    return nullptr;
  }
  auto *line = new DeviceLine;
  line->fd = fd;
  if (takeUucpLock(path, &line->lockPath) != 0) {
    close(fd);
    delete line;
    *failure = kSerialFailureBusy;
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  line->savedValid = tcgetattr(fd, &line->saved) == 0;
  if (deviceProgram(line, lineByte) != 0) {
    deviceClose(line);
    *failure = kSerialFailureOther;
    return nullptr;
  }
  // Stale input is discarded, as the driver's two reads of the data
  // register did.
  tcflush(fd, TCIFLUSH);
  overrunSinceLastLook(line);
  return line;
}

int deviceProgram(DeviceLine *line, uint8_t lineByte) {
  termios tio{};
  if (tcgetattr(line->fd, &tio) != 0) {
    return -1;
  }
  programTermios(&tio, lineByte);
  return tcsetattr(line->fd, TCSANOW, &tio) != 0 ? -1 : 0;
}

void deviceClose(DeviceLine *line) {
  if (line == nullptr) {
    return;
  }
  // Let the last characters (the end record) reach the line before the old
  // settings come back; a stuck device gets a bounded wait.
  for (int waited = 0; waited < kDrainMilliseconds; ++waited) {
    int queued = 0;
    if (ioctl(line->fd, TIOCOUTQ, &queued) != 0 || queued <= 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ioctl(line->fd, TIOCNXCL);
  if (line->savedValid) {
    tcsetattr(line->fd, TCSANOW, &line->saved);
  }
  flock(line->fd, LOCK_UN);
  close(line->fd);
  if (!line->lockPath.empty()) {
    unlink(line->lockPath.c_str());
  }
  delete line;
}

bool deviceRead(DeviceLine *line, uint8_t *character, uint8_t *lineStatus, bool *lost) {
  *lineStatus = 0;
  if (line->inputEnd - line->inputStart < 3) {
    fillInput(line, lost);
  }
  int available = line->inputEnd - line->inputStart;
  if (available <= 0) {
    return false;
  }
  const uint8_t *p = line->input + line->inputStart;
  if (p[0] != 0xFF) {
    *character = p[0];
    line->inputStart += 1;
  } else {
    // A mark is two or three bytes; wait for the rest of it.
    if (available < 2) {
      return false;
    }
    if (p[1] == 0xFF) {
      *character = 0xFF;
      line->inputStart += 2;
    } else if (p[1] == 0x00) {
      if (available < 3) {
        return false;
      }
      *character = p[2];
      // The mark does not say which; a 00 under it is how a break arrives.
      *lineStatus = p[2] == 0 ? static_cast<uint8_t>(kLsrBreak | kLsrFraming) : kLsrParity;
      line->inputStart += 3;
    } else {
      *character = 0xFF;
      line->inputStart += 1;
    }
  }
  if (overrunSinceLastLook(line)) {
    *lineStatus |= kLsrOverrun;
  }
  return true;
}

bool deviceWrite(DeviceLine *line, uint8_t character, bool *lost) {
  int queued = 0;
  if (ioctl(line->fd, TIOCOUTQ, &queued) == 0 && queued >= kOutputQueueLimit) {
    return false;
  }
  ssize_t written = write(line->fd, &character, 1);
  if (written == 1) {
    return true;
  }
  if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
    return false;
  }
  *lost = true;
  return false;
}

void deviceWriteNow(DeviceLine *line, uint8_t character, bool *lost) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    ssize_t written = write(line->fd, &character, 1);
    if (written == 1) {
      return;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      *lost = true;
      return;
    }
    struct pollfd fd = {line->fd, POLLOUT, 0};
    poll(&fd, 1, 1);
  }
}

int deviceFd(const DeviceLine *line) { return line->fd; }
