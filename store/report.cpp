/*
 * Turns the results of DOS file calls into report events and hands them to the one installed sink.
 * reportDiskError picks the message from the error, the kind of call and the global
 * criticalErrorCode, so it has to run before another file call can change that code.
 * reportTitleFileError applies the same rule but softens the fatal case to a plain message.
 */
#include "store/report.h"

#include "frame/critical.h"

ReportSink reportSink = nullptr;

namespace {

constexpr int kOpenErrorExit = 4;

void reportFromCall(int kind, int operation, int dosError) {
  ReportEvent event;
  event.kind = kind;
  event.operation = operation;
  event.dosError = dosError;
  report(event);
}

}  // namespace

void report(const ReportEvent &event) {
  if (reportSink != nullptr) {
    reportSink(event);
  }
}

void reportMessage(int kind) {
  ReportEvent event;
  event.kind = kind;
  report(event);
}

void reportFatal(int exitText) {
  ReportEvent event;
  event.kind = kReportFatal;
  event.exitText = exitText;
  report(event);
}

int reportDiskError(int error, int kind) {
  if (error == 0) {
    // The call said it worked; only an ignored write-protect error says otherwise.
    if (criticalErrorCode != 0) {
      return 0;
    }
    reportFromCall(kReportWriteProtect, kind, error);
  } else if (kind == kDiskOpen) {
    // DOS errors 2 and 3 are file and path not found. They are tested before the critical error,
    // so a wrong name is reported as such whatever criticalErrorCode holds.
    if (error == 2 || error == 3) {
      reportFromCall(kReportInvalidName, kind, error);
    } else if (criticalErrorCode == 2) {
      reportFromCall(kReportNotReady, kind, error);
    } else if (criticalErrorCode == 0) {
      reportFromCall(kReportWriteProtect, kind, error);
    } else {
      // Filled in by hand because reportFromCall sets no exitText. If the sink returns, the caller
      // still gets -1.
      ReportEvent event;
      event.kind = kReportFatal;
      event.operation = kind;
      event.dosError = error;
      event.exitText = kOpenErrorExit;
      report(event);
    }
  } else if (kind == kDiskRead) {
    reportFromCall(kReportReadError, kind, error);
  } else if (error == -1) {
    reportFromCall(kReportDiskFull, kind, error);
  } else {
    reportFromCall(kReportWriteError, kind, error);
  }
  return -1;
}

void reportTitleFileError(int error, int kind) {
  // Mirrors the last open branch of reportDiskError; a change to the conditions there must be made
  // here too.
  const bool fatal = kind == kDiskOpen && error != 0 && error != 2 && error != 3 && criticalErrorCode != 0 &&
                     criticalErrorCode != 2;
  if (fatal) {
    reportMessage(kReportOpenError);
    return;
  }
  reportDiskError(error, kind);
}

const char *reportKindText(int kind) {
  switch (kind) {
    case kReportFileNotFound: return "FILE NOT FOUND";
    case kReportNotReady: return "NOT READY ERROR";
    case kReportWriteProtect: return "WRITE PROTECT ERROR";
    case kReportReadError: return "READ ERROR";
    case kReportWriteError: return "WRITE ERROR";
    case kReportOpenError: return "OPEN ERROR";
    case kReportDataFull: return "DATA FULL";
    case kReportDiskFull: return "DISK FULL";
    case kReportInvalidName: return "Invalid drive or file name";
    case kReportCalendarFull: return "CALENDAR FULL";
    case kReportFatal: return "OPEN ERROR";
    default: return "ERROR";
  }
}
