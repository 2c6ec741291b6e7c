/*
 * Gives the subcommands their common ground: one-line errors, collected reports of the data layer,
 * lookup of data set files, locking, private copies and the secret area's password. startWriting
 * and startReading are the entry points; both resolve the directory and start the data layer, then
 * a writer works in place under the run lock, while a reader is pointed at a temporary copy.
 * Failures of the data layer gather in pendingReports until takeReports empties it, so a caller
 * takes them right after the operation they belong to. Data set files go by their DOS names and
 * are matched to host names in any case.
 */
#include "util/util_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frame/critical.h"
#include "frame/settings.h"
#include "platform/data_lock.h"
#include "platform/dos.h"
#include "schedule/calendar_file.h"
#include "secret/secret_records.h"
#include "store/file_names.h"
#include "store/items.h"
#include "store/modes.h"
#include "store/organizer_charset.h"
#include "store/report.h"
#include "store/work_areas.h"

namespace fs = std::filesystem;

// Hands the code back, so that a caller can print and leave in one statement, 'return
// utilFail(...)'. The prefix and the line end are added here; formats carry neither.
int utilFail(int code, const char *format, ...) {
  std::fputs("pqdutil: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return code;
}

// --- Reports ----------------------------------------------------------------------

namespace {

UtilReports pendingReports;

// Keeps the kind and DOS error of the first report; later ones just raise the count.
void keepReport(const ReportEvent &event) {
  if (pendingReports.count++ == 0) {
    pendingReports.firstKind = event.kind;
    pendingReports.firstDosError = event.dosError;
  }
}

// Turns a message meant for a box on the screen into a report, so that calendar trouble reaches
// takeReports as well.
void keepCalendarMessage(int box) { reportMessage(box); }

}  // namespace

void installUtilReporting() {
  reportSink = keepReport;
  calendarReporting.diskError = reportDiskError;
  calendarReporting.showMessage = keepCalendarMessage;
  pendingReports = UtilReports{};
}

// Reads and clears in one step. A report left behind would be blamed on the next operation that
// looks.
UtilReports takeReports() {
  UtilReports taken = pendingReports;
  pendingReports = UtilReports{};
  return taken;
}

std::string reportLine(const UtilReports &reports) {
  if (reports.count == 0) {
    return "";
  }
  std::string line = reportKindText(reports.firstKind);
  // Three cases: above 0 the number is shown, as in "(DOS error 5)"; -1 stands for a full disk;
  // any other value adds nothing.
  if (reports.firstDosError > 0) {
    line += " (DOS error " + std::to_string(reports.firstDosError) + ")";
  } else if (reports.firstDosError == -1) {
    line += " (the disk is full)";
  }
  return line;
}

// --- The data directory -----------------------------------------------------------

std::string resolveDataDirectory(const UtilOptions &options) {
  std::string given = options.dataDirectory;
  if (given.empty()) {
    const char *environment = std::getenv("PQD_DATA");
    // A PQD_DATA that is set but empty counts as not set, so the current directory is used.
    given = environment != nullptr && *environment != '\0' ? environment : ".";
  }
  std::error_code error;
  fs::path absolute = fs::absolute(given, error);
  if (error || !fs::is_directory(absolute, error)) {
    utilFail(kExitFailed, "%s: no such directory; name the data directory with --data DIR or PQD_DATA",
             given.c_str());
    return "";
  }
  // Tidies the text of the path without looking at the disk: /data/./old/../set becomes /data/set.
  // An empty result is the failure sign, with the message already printed.
  return absolute.lexically_normal().string();
}

// The order matters: the directory is set before the settings are read from it, and the reporting
// is installed before that, so that a read failure shows up in takeReports.
int startDataLayer(const std::string &directory) {
  dosSetDataDirectory(directory.c_str());
  installCriticalErrorHandling();
  installUtilReporting();
  resetSystemSettings();
  readSettings();
  if (takeReports().count != 0) {
    return utilFail(kExitFailed, "%s/%s: cannot be read; check its permissions", directory.c_str(),
                    kSettingsFileName);
  }
  if (allocateStoreAreas() != 0) {
    return utilFail(kExitFailed, "out of memory");
  }
  return kExitOk;
}

// The single list behind copying, restoring and looking for a data set. A file missing from it
// would be neither copied by copyDataSet nor replaced by a restore.
std::vector<std::string> dataSetFileNames() {
  std::vector<std::string> names;
  for (int file = 0; file < kDataSetFileCount; ++file) {
    names.push_back(dataSetPath(file));
  }
  names.push_back(titleFilePath());
  names.push_back(kSettingsFileName);
  for (int k = 0; k < kSecretModes; ++k) {
    names.push_back(kSecretDataFiles[k]);
    names.push_back(kSecretMarkFiles[k]);
  }
  return names;
}

// A host name that is the DOS name (upper case) in any case.
static bool isDosName(const std::string &name, const std::string &dosName) {
  // The sizes are compared first because this form of std::equal reads as many characters of
  // dosName as name has. Just the host name is raised to upper case, so dosName must be in upper
  // case already.
  return name.size() == dosName.size() &&
         std::equal(name.begin(), name.end(), dosName.begin(),
                    [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// Whatever the directory holds under the name: a file, a directory, a FIFO,
// a link (to something or to nothing).
std::string findHostEntry(const std::string &directory, const std::string &dosName) {
  // With an error code, a directory that cannot be opened yields an empty range, and the answer is
  // the same as for no match.
  std::error_code error;
  for (const fs::directory_entry &entry : fs::directory_iterator(directory, error)) {
    if (isDosName(entry.path().filename().string(), dosName)) {
      return entry.path().string();
    }
  }
  return "";
}

// The exact upper-case name wins; otherwise the first match in directory order is taken. Links are
// followed, so a link to a regular file counts, while a directory or a link to nothing does not.
// The path returned keeps the host's spelling.
std::string findHostFile(const std::string &directory, const std::string &dosName) {
  std::error_code error;
  fs::path exact = fs::path(directory) / dosName;
  if (fs::is_regular_file(exact, error)) {
    return exact.string();
  }
  for (const fs::directory_entry &entry : fs::directory_iterator(directory, error)) {
    if (isDosName(entry.path().filename().string(), dosName) && entry.is_regular_file(error)) {
      return entry.path().string();
    }
  }
  return "";
}

DataSnapshot::~DataSnapshot() {
  if (!path_.empty()) {
    // Files open in the copy are closed before it is removed. An empty path_ means that take made
    // no directory, so there is nothing to undo.
    dosCloseAll();
    std::error_code error;
    fs::remove_all(path_, error);
  }
}

int DataSnapshot::take(const std::string &directory) {
  const char *temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                        "/pqdutil-XXXXXX";
  // mkdtemp replaces the six X in place, hence the writable string, and creates the directory with
  // access for its owner alone.
  if (mkdtemp(pattern.data()) == nullptr) {
    return utilFail(kExitFailed, "%s: cannot make a working copy (%s); set TMPDIR to a writable directory",
                    pattern.c_str(), std::strerror(errno));
  }
  // Stored before the copying, so that the destructor removes a half-made copy when copyDataSet
  // fails.
  path_ = pattern;
  // Not flushed to the disk: the copy is thrown away when the command ends.
  const int copied = copyDataSet(directory, path_, false);
  if (copied == kExitOk) {
    // From here on the data layer reads the copy. After a failed copy it is not redirected.
    dosSetDataDirectory(path_.c_str());
  }
  return copied;
}

int syncPath(const std::string &path) {
  // A descriptor for reading is enough: fsync flushes the file's data whichever descriptor wrote
  // it.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  const int result = fsync(fd);
  close(fd);
  return result;
}

int syncDirectory(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  const int result = fsync(fd);
  close(fd);
  return result;
}

// Returns the DOS names, not the host's spelling; a caller that needs the path asks findHostFile
// again.
std::vector<std::string> dataSetFilesIn(const std::string &directory) {
  std::vector<std::string> found;
  for (const std::string &name : dataSetFileNames()) {
    if (!findHostFile(directory, name).empty()) {
      found.push_back(name);
    }
  }
  return found;
}

bool dataSetHoldsItems(const std::string &directory) {
  std::vector<std::string> dataFiles = {dataSetPath(kFileTel), dataSetPath(kFileBsi), dataSetPath(kFileMem),
                                        dataSetPath(kFileSch)};
  for (int k = 0; k < kSecretModes; ++k) {
    dataFiles.push_back(kSecretDataFiles[k]);
  }
  std::error_code error;
  for (const std::string &name : dataFiles) {
    const std::string path = findHostFile(directory, name);
    // One record and the end record behind it.
    if (!path.empty() && fs::file_size(path, error) >= 2 * kItemSize && !error) {
      return true;
    }
  }
  const std::string calendar = findHostFile(directory, dataSetPath(kFileCal));
  // The calendar has a threshold of its own: from 12 bytes on it counts as holding something, and
  // a missing file does not.
  return !calendar.empty() && fs::file_size(calendar, error) >= 12 && !error;
}

// Stops at the first failure and leaves what was copied so far in the target; cleaning up is the
// caller's part. With durable set, the copy is on the disk when kExitOk is returned.
int copyDataSet(const std::string &from, const std::string &to, bool durable) {
  // A write operation of pqdtool under way ends before the copy starts, and
  // none starts before it is complete.
  const bool shared = dataLockTakeShared(from.c_str()) == 0;
  // Gives the shared lock back on every return below, and does nothing when it was not obtained.
  struct Release {
    bool held;
    ~Release() {
      if (held) {
        dataLockReleaseShared();
      }
    }
  } release{shared};
  for (const std::string &name : dataSetFileNames()) {
    const std::string source = findHostFile(from, name);
    if (source.empty()) {
      // A directory, a FIFO or a link to nothing under the name is no missing
      // file: pqdtool refuses to open it, and a copy without it would be
      // checked, listed and exported as a data set that lacks the file.
      if (const std::string obstacle = findHostEntry(from, name); !obstacle.empty()) {
        return utilFail(kExitFailed, "%s: is not a file; move it out of the way and try again", obstacle.c_str());
      }
      continue;
    }
    // The copy gets the DOS name even when the source is spelled in lower case, so a copied set is
    // uniform.
    const std::string target = (fs::path(to) / name).string();
    std::error_code error;
    // Without an overwrite option copy_file fails on an existing target, so a copy cannot replace
    // files that are already there.
    fs::copy_file(source, target, error);
    if (error) {
      return utilFail(kExitFailed, "%s: cannot be copied to %s (%s); check both directories", source.c_str(),
                      to.c_str(), error.message().c_str());
    }
    if (durable && syncPath(target) != 0) {
      return utilFail(kExitFailed, "%s: cannot be written to the disk (%s); check the disk", target.c_str(),
                      std::strerror(errno));
    }
  }
  // Follows the flush of the single files: the directory entries that name them need one too.
  if (durable && syncDirectory(to) != 0) {
    return utilFail(kExitFailed, "%s: cannot be written to the disk (%s); check the disk", to.c_str(),
                    std::strerror(errno));
  }
  return kExitOk;
}

DataLock::~DataLock() {
  if (held_) {
    dataLockReleaseRun();
  }
}

int DataLock::acquireForWriting(const std::string &directory) {
  int holder = 0;
  const int taken = dataLockTakeRun(directory.c_str(), &holder);
  // 1 means that someone else has the lock, with the process id in holder when it is known; other
  // values than 0 mean that locking itself failed, and errno says why.
  if (taken == 1) {
    if (holder > 0) {
      return utilFail(kExitInUse, "%s: in use by process %d (pqdtool?); end it and try again", directory.c_str(),
                      holder);
    }
    return utilFail(kExitInUse, "%s: in use by another program; end it and try again", directory.c_str());
  }
  if (taken != 0) {
    return utilFail(kExitFailed, "%s/%s: cannot be locked (%s); check the directory's permissions",
                    directory.c_str(), kRunLockName, std::strerror(errno));
  }
  // Set on success alone, so the destructor does not release a lock that this object never got.
  held_ = true;
  return kExitOk;
}

int startWriting(const UtilOptions &options, bool writes, DataLock *lock, std::string *directory) {
  *directory = resolveDataDirectory(options);
  if (directory->empty()) {
    return kExitFailed;
  }
  // Locked before the data layer starts, so the settings are read with the directory already held.
  // The lock belongs to the caller and lasts beyond this function.
  if (writes) {
    if (int held = lock->acquireForWriting(*directory); held != kExitOk) {
      return held;
    }
  }
  return startDataLayer(*directory);
}

// The settings come from the real directory, then take moves the data layer to the copy. The
// password comes last, so a copy that fails ends the command without a prompt.
int startReading(const UtilOptions &options, DataSnapshot *snapshot, std::string *directory) {
  *directory = resolveDataDirectory(options);
  if (directory->empty()) {
    return kExitFailed;
  }
  if (int started = startDataLayer(*directory); started != kExitOk) {
    return started;
  }
  if (int taken = snapshot->take(*directory); taken != kExitOk) {
    return taken;
  }
  return openSecretIfAsked(options);
}

int openSecretIfAsked(const UtilOptions &options) { return options.secret ? openSecretForUtil(options) : kExitOk; }

// --- The secret area ----------------------------------------------------------------

namespace {

bool readPasswordFile(const std::string &path, std::string *password) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and fstat on the open
  // descriptor checks the very file that is read.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    utilFail(kExitFailed, "%s: cannot be read (%s)", path.c_str(), std::strerror(errno));
    return false;
  }
  struct stat status {};
  // Any permission for group or others refuses the file: mode 0640 fails, 0600 passes.
  if (fstat(fd, &status) != 0 || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    close(fd);
    utilFail(kExitFailed, "%s: others may read this password file; make it private with chmod 600",
             path.c_str());
    return false;
  }
  // Four bytes, the longest UTF-8 sequence, for each character allowed, and two for a line end; a
  // limit of 8 would give 34.
  char buffer[kPasswordLimit * 4 + 2];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  if (got < 0) {
    utilFail(kExitFailed, "%s: cannot be read (%s)", path.c_str(), std::strerror(errno));
    return false;
  }
  password->assign(buffer, static_cast<size_t>(got));
  std::memset(buffer, 0, sizeof buffer);
  // The first line is the password.
  const size_t end = password->find_first_of("\r\n");
  if (end != std::string::npos) {
    password->resize(end);
  }
  return true;
}

bool askPassword(std::string *password) {
  // Opens the terminal itself, so the question works while standard input and output are
  // redirected.
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    utilFail(kExitFailed, "no terminal to ask the password on; give it with --password-file FILE");
    return false;
  }
  struct termios saved {};
  const bool terminal = tcgetattr(fd, &saved) == 0;
  if (terminal) {
    struct termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // With ECHO off, ECHONL still shows the line break of the Enter key, so later output starts on
    // a new line.
    quiet.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  const char prompt[] = "Password: ";
  if (write(fd, prompt, sizeof prompt - 1) < 0) {
    // The prompt is a courtesy; the answer is what counts.
  }
  char c = 0;
  password->clear();
  // The end of input or a read error ends the answer too. An empty answer still returns true;
  // openSecretForUtil refuses it by its length.
  while (read(fd, &c, 1) == 1 && c != '\n' && c != '\r') {
    password->push_back(c);
  }
  if (terminal) {
    tcsetattr(fd, TCSAFLUSH, &saved);
  }
  close(fd);
  return true;
}

void wipe(std::string *text) {
  // Through a volatile pointer the zeros count as visible writes, so the compiler may not drop
  // them although the text is cleared right after.
  volatile char *bytes = text->data();
  for (size_t i = 0; i < text->size(); ++i) {
    bytes[i] = 0;
  }
  text->clear();
}

}  // namespace

int openSecretForUtil(const UtilOptions &options) {
  static bool opened = false;
  // A second call in the same run asks for nothing; it sets the switch and the key again from the
  // state of the first.
  if (opened) {
    setSecretSwitch(1);
    setScrambleKey(secretState.scrambleKey);
    return kExitOk;
  }
  if (readPasswordRecord() != 1) {
    return utilFail(kExitFailed, "%s: the secret area has no password; register one in pqdtool first",
                    kSettingsFileName);
  }
  std::string typed;
  if (!(options.passwordFile.empty() ? askPassword(&typed) : readPasswordFile(options.passwordFile, &typed))) {
    return kExitFailed;
  }
  std::string password;
  // The terminal and the file give UTF-8, while the match works on the organizer's character
  // codes. The length limit therefore applies to the converted text.
  const bool converted = organizerFromUtf8(typed, &password);
  wipe(&typed);
  const int length = static_cast<int>(password.size());
  // Evaluated from left to right: text that cannot be converted, is empty or is too long does not
  // reach matchPassword.
  const bool matched = converted && length >= 1 && length <= kPasswordLimit &&
                       matchPassword(reinterpret_cast<const uint8_t *>(password.data()), length) == 1;
  // Wiped before the result is looked at, so both outcomes leave this buffer cleared.
  wipe(&password);
  if (!matched) {
    return utilFail(kExitFailed, "wrong password for the secret area");
  }
  opened = true;
  setSecretSwitch(1);
  setScrambleKey(secretState.scrambleKey);
  return kExitOk;
}

// --- Modes and text -----------------------------------------------------------------

namespace {

struct ModeName {
  int mode;
  const char *name;
};
// Serves both directions, name to number and number to name. modeNameList spells out the same
// words by hand, so a change here has to be made there as well.
constexpr ModeName kModeNames[] = {
    {kModeTelephone, "telephone"}, {kModeBusinessCard, "card"}, {kModeMemo, "memo"},
    {kModeSchedule, "schedule"},   {kModeCalendar, "calendar"},
};

}  // namespace

// Whole names in lower case match; "Card" or "tel" gives 0, which callers take as unknown, so no
// mode may have the number 0.
int modeByName(const std::string &name) {
  for (const ModeName &m : kModeNames) {
    if (name == m.name) {
      return m.mode;
    }
  }
  return 0;
}

// Writes the mode before it is checked, so after a failure it holds 0 or the calendar and is not
// to be used.
int modeToTransfer(const char *verb, const std::string &name, const UtilOptions &options, int *mode) {
  *mode = modeByName(name);
  if (*mode == 0) {
    return utilFail(kExitUsage, "%s: unknown mode '%s'; the modes are %s", verb, name.c_str(), modeNameList());
  }
  if (*mode == kModeCalendar && options.secret) {
    return utilFail(kExitUsage, "%s: the secret area has no calendar", verb);
  }
  return kExitOk;
}

const char *modeName(int mode) {
  for (const ModeName &m : kModeNames) {
    if (mode == m.mode) {
      return m.name;
    }
  }
  return "";
}

const char *modeNameList() { return "telephone, card, memo, schedule, calendar"; }

void appendFieldText(std::string *out, const uint8_t *text, int length) {
  for (int i = 0; i < length; ++i) {
    const uint8_t code = text[i];
    if (code == kLineBreak) {
      out->append("\\n");
    } else if (code == '\t') {
      out->append("\\t");
    } else if (code == '\\') {
      out->append("\\\\");
    } else {
      organizerToUtf8(&text[i], 1, out);
    }
  }
}

bool organizerFromUtf8(const std::string &utf8, std::string *out) {
  out->clear();
  return utf8ToOrganizer(utf8.data(), static_cast<int>(utf8.size()), out) == 0;
}
