// What the data layer reports instead of showing it.  Where the design shows
// a message (a disk error, DATA FULL, READ ERROR) or ends the program (an
// open error no critical error explains), the store, the schedule's files,
// the secret area's records and the exchange call report(); the program
// decides how it looks.  pqdtool's sink shows the message boxes as they
// always looked (frame/messages), pqdutil's writes a line on standard error.
// With no sink nothing is shown; the caller's result still says it failed.
#pragma once

enum DiskErrorKind { kDiskOpen = 1, kDiskRead = 2, kDiskWrite = 3 };

// The messages, numbered as the message boxes that show them.
enum ReportKind : int {
  kReportFileNotFound = 0,
  kReportNotReady = 1,
  kReportWriteProtect = 2,
  kReportReadError = 3,
  kReportWriteError = 4,
  kReportOpenError = 5,
  kReportDataFull = 6,
  kReportDiskFull = 7,
  kReportInvalidName = 8,
  kReportCalendarFull = 9,
  // The design ends the program here (exitText: the console text's number,
  // 4 "OPEN ERROR !").  A sink that returns lets the caller fail instead.
  kReportFatal = 100,
};

struct ReportEvent {
  int kind = kReportWriteError;
  // From a file call: kDiskOpen, kDiskRead or kDiskWrite, and the DOS error
  // (0 when the call said it worked, -1 for a short write); 0 and 0 else.
  int operation = 0;
  int dosError = 0;
  int exitText = 0;  // kReportFatal only
};

using ReportSink = void (*)(const ReportEvent &event);
extern ReportSink reportSink;

void report(const ReportEvent &event);
// A message with no file call behind it (DATA FULL, CALENDAR FULL ...).
void reportMessage(int kind);
// The design's end of the program; returns only when the sink lets it.
void reportFatal(int exitText);

// The one rule from a DOS call's result to its message.  error: the DOS
// error code, 0 when the call reported success, -1 for a short write.
// 0 when there was nothing to report (a success after an ignored critical
// error other than write protect), else -1.
int reportDiskError(int error, int kind);
// The title file's rule: an open failure that would end the program
// elsewhere is "OPEN ERROR !!" here, as the titles are not worth the data.
void reportTitleFileError(int error, int kind);

// A short text for a kind ("READ ERROR", "DISK FULL" ...), the message
// box's words without its padding and exclamation marks.
const char *reportKindText(int kind);
