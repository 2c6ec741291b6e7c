// Injected faults: every DOS file call asks here first whether it is to fail,
// so that each error message and recovery path can be driven from a test or
// the headless host's --faults option without a broken disk.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace {

struct DosFault {
  std::string fileName;
  int operation = kDosOpAny;
  int nthCall = 1;
  int error = kDosGeneralFailure;
  bool persistent = false;
  int calls = 0;  // matching calls seen since the fault was added
};

struct DosFaultState {
  std::vector<DosFault> faults;
  int fired = 0;  // calls made to fail since the last reset
};

DosFaultState state;

const char *const kOperationNames[] = {"create", "open",   "close", "read", "write", "seek",
                                       "delete", "rename", "find",  "commit", "any"};

struct NamedError {
  const char *name;
  int error;
};
const NamedError kErrorNames[] = {
    {"notfound", kDosFileNotFound},    {"pathnotfound", kDosPathNotFound},
    {"handles", kDosTooManyOpenFiles}, {"denied", kDosAccessDenied},
    {"full", kFaultShortWrite},        {"wp", kFaultWriteProtect},
    {"notready", kFaultNotReady},      {"killed", kFaultKilled},
};

bool equalIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (dosUpper(a[i]) != dosUpper(b[i])) {
      return false;
    }
  }
  return true;
}

// A name pattern without a separator is matched against the file name alone,
// one with a separator against the whole path as the program passed it.
bool nameMatches(const std::string &pattern, const char *dosPath) {
  std::string subject = dosPath == nullptr ? "" : dosPath;
  if (pattern.find_first_of("\\/:") == std::string::npos) {
    size_t cut = subject.find_last_of("\\/:");
    if (cut != std::string::npos) {
      subject.erase(0, cut + 1);
    }
  }
  if (!pattern.empty() && pattern.back() == '*') {
    std::string prefix = pattern.substr(0, pattern.size() - 1);
    return subject.size() >= prefix.size() && equalIgnoringCase(subject.substr(0, prefix.size()), prefix);
  }
  return equalIgnoringCase(subject, pattern);
}

bool validError(int error) {
  return (error > 0 && error <= 255) || error == kFaultShortWrite || error == kFaultWriteProtect ||
         error == kFaultNotReady || error == kFaultKilled;
}

bool parseCount(const std::string &text, int *value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *value = std::atoi(text.c_str());
  return true;
}

bool parseOperation(const std::string &text, int *operation) {
  for (int i = 0; i <= kDosOpAny; ++i) {
    if (equalIgnoringCase(text, kOperationNames[i])) {
      *operation = i;
      return true;
    }
  }
  return false;
}

bool parseError(const std::string &text, int *error) {
  for (const NamedError &named : kErrorNames) {
    if (equalIgnoringCase(text, named.name)) {
      *error = named.error;
      return true;
    }
  }
  return parseCount(text, error) && *error >= 1 && *error <= 255;
}

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t cut = text.find(separator, start);
    parts.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) {
      return parts;
    }
    start = cut + 1;
  }
}

// "FILE:OP:N:ERROR[:persist]", read from the right so that a file name may
// carry a drive or other colons.
bool parseFault(const std::string &text, DosFault *fault) {
  std::vector<std::string> fields = split(text, ':');
  if (fields.size() >= 5 && equalIgnoringCase(fields.back(), "persist")) {
    fault->persistent = true;
    fields.pop_back();
  }
  if (fields.size() < 4) {
    return false;
  }
  size_t n = fields.size();
  if (!parseOperation(fields[n - 3], &fault->operation) || !parseCount(fields[n - 2], &fault->nthCall) ||
      fault->nthCall < 1 || !parseError(fields[n - 1], &fault->error)) {
    return false;
  }
  fault->fileName = fields[0];
  for (size_t i = 1; i + 3 < n; ++i) {
    fault->fileName += ":" + fields[i];
  }
  return !fault->fileName.empty();
}

}  // namespace

void dosAddFault(const char *fileName, int operation, int nthCall, int error, bool persistent) {
  // A fault that could not say what went wrong would make a call fail with
  // success; such a request is dropped.
  if (operation < 0 || operation > kDosOpAny || !validError(error)) {
    return;
  }
  DosFault fault;
  fault.fileName = (fileName == nullptr || *fileName == '\0') ? "*" : fileName;
  fault.operation = operation;
  fault.nthCall = nthCall < 1 ? 1 : nthCall;
  fault.error = error;
  fault.persistent = persistent;
  state.faults.push_back(fault);
}

int dosAddFaults(const char *list) {
  if (list == nullptr || *list == '\0') {
    return 0;
  }
  // All or nothing: a half-applied option would test something else.
  std::vector<DosFault> parsed;
  for (const std::string &item : split(list, ',')) {
    DosFault fault;
    if (!parseFault(item, &fault)) {
      return -1;
    }
    parsed.push_back(fault);
  }
  state.faults.insert(state.faults.end(), parsed.begin(), parsed.end());
  return 0;
}

void dosClearFaults() { state.faults.clear(); }

bool dosFaultFires(int operation, const char *dosPath, int *error) {
  bool fired = false;
  // Every matching fault counts the call, even when an earlier one fires, so
  // each keeps counting from when it was added.
  for (DosFault &fault : state.faults) {
    if ((fault.operation != kDosOpAny && fault.operation != operation) ||
        !nameMatches(fault.fileName, dosPath)) {
      continue;
    }
    ++fault.calls;
    if (!fired && (fault.calls == fault.nthCall || (fault.persistent && fault.calls > fault.nthCall))) {
      fired = true;
      *error = fault.error;
      ++state.fired;
    }
  }
  return fired;
}

int dosFaultsFired() { return state.fired; }

void resetDosFaults() { state = DosFaultState{}; }
