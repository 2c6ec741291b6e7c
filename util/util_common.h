// What pqdutil's subcommands share: the one-line errors, the data layer's
// reports, the data directory and its snapshot, the secret area's password,
// the modes by name and the organizer's text as UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "util/command.h"

// "pqdutil: " and the text on standard error, one line; returns `code`.
int utilFail(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));

// --- The data layer's reports -------------------------------------------------

// The data layer's events are kept, not shown: the subcommand names the
// file it was working on and says what happened (reportLine).
void installUtilReporting();
// The events since the last take; cleared by it.
struct UtilReports {
  int count = 0;
  int firstKind = -1;
  int firstDosError = 0;
};
UtilReports takeReports();
// "READ ERROR (DOS error 30)" for the first event, or "" when none came.
std::string reportLine(const UtilReports &reports);

// --- The data directory -------------------------------------------------------

// The data directory of the options as an absolute host path, checked to be
// a directory; "" with the error line written.
std::string resolveDataDirectory(const UtilOptions &options);
// The data directory for the data layer: the DOS root, the critical-error
// handler, PQD@SYS read, the work areas, the reports.  kExitOk or a failure
// (written).
int startDataLayer(const std::string &directory);

// Every file that belongs to the data set in a directory: the nine data and
// mark files and the title file of the base name, PQD@SYS, the secret
// area's eight.  Upper-case DOS names.
std::vector<std::string> dataSetFileNames();
// The host file in `directory` that a DOS name stands for (found whatever
// its case), or "" when there is none.
std::string findHostFile(const std::string &directory, const std::string &dosName);
// Anything under the name, not only a regular file ("" when nothing).
std::string findHostEntry(const std::string &directory, const std::string &dosName);

// Copies the data set's files found in `from` into the directory `to`
// under their DOS names, while no write operation is under way (the write
// lock's shared form).  With `durable` each copy and the directory are
// flushed to the disk.  kExitOk, or a failure (written).
int copyDataSet(const std::string &from, const std::string &to, bool durable);
// fsync of a file, and of a directory so that the names made in it last;
// 0 or -1.
int syncPath(const std::string &path);
int syncDirectory(const std::string &path);
// The DOS names of the data set's files in a directory.
std::vector<std::string> dataSetFilesIn(const std::string &directory);
// True when a data file of either area or the calendar holds an item.
bool dataSetHoldsItems(const std::string &directory);

// A private copy of the data set's files, so that reading never writes the
// user's files (the store finishes and mends what it loads) and sees one
// consistent state even while pqdtool writes.  The data layer then works on
// the copy; the destructor removes it.
class DataSnapshot {
 public:
  DataSnapshot() = default;
  ~DataSnapshot();
  DataSnapshot(const DataSnapshot &) = delete;
  DataSnapshot &operator=(const DataSnapshot &) = delete;
  // Copies the files and makes the copy the data layer's directory.
  // kExitOk, or a failure (written).
  int take(const std::string &directory);
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// The run lock of a data directory for a writing command, given back by
// the destructor.
class DataLock {
 public:
  DataLock() = default;
  ~DataLock();
  DataLock(const DataLock &) = delete;
  DataLock &operator=(const DataLock &) = delete;
  // kExitOk, kExitInUse (naming the holder) or kExitFailed (written).
  int acquireForWriting(const std::string &directory);

 private:
  bool held_ = false;
};

// What a writing command does first: the data directory resolved, its run
// lock taken (unless `writes` is false, as for a dry run, which works on a
// copy) and the data layer started.  *directory gets the data directory.
// kExitOk or a failure (written).
int startWriting(const UtilOptions &options, bool writes, DataLock *lock, std::string *directory);

// What every reading command does first: the data directory resolved, the
// data layer started, a snapshot taken and the data layer moved onto it,
// the secret area opened when asked.  *directory gets the data directory.
// kExitOk or a failure (written).
int startReading(const UtilOptions &options, DataSnapshot *snapshot, std::string *directory);

// --- The secret area ------------------------------------------------------------

// Asks for the password on the terminal without echo, or reads it from the
// --password-file (refused when others may read it), checks it against
// PQD@SYS and opens the secret area for the store.  Asked once: a second
// call opens the area again with what the first found.  kExitOk or a failure.
int openSecretForUtil(const UtilOptions &options);
// The same when --secret or --password-file was given; kExitOk otherwise.
int openSecretIfAsked(const UtilOptions &options);

// --- Modes and text ---------------------------------------------------------------

// "telephone", "card", "memo", "schedule", "calendar": the ModeId, or 0.
int modeByName(const std::string &name);
// The mode an export or import names, refused (written, kExitUsage) when
// there is none of that name or it is the calendar of the secret area.
int modeToTransfer(const char *verb, const std::string &name, const UtilOptions &options, int *mode);
const char *modeName(int mode);
// The names for a usage text: "telephone, card, memo, schedule, calendar".
const char *modeNameList();

// The organizer's bytes as UTF-8, for a TAB-separated field: a line break,
// TAB or backslash written as \n, \t, \\.
void appendFieldText(std::string *out, const uint8_t *text, int length);
// UTF-8 typed by the user into the organizer's set; false when a character
// has no organizer code.
bool organizerFromUtf8(const std::string &utf8, std::string *out);
