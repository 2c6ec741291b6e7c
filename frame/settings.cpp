#include "frame/settings.h"

#include "frame/critical.h"
#include "platform/dos.h"

SystemSettings systemSettings;

void resetSystemSettings() { systemSettings = SystemSettings{}; }

namespace {

constexpr int kSettingsWords = 5;

// The installer's texts: each fills the same 22 columns of its screen.
const char *const kTextNotReady = "NOT READY ERROR !!    ";
const char *const kTextWriteProtect = "WRITE PROTECT ERROR !!";
const char *const kTextWriteError = "WRITE ERROR !!        ";
const char *const kTextDiskFull = "DISK FULL !!          ";
const char *const kTextOpenError = "OPEN ERROR !!         ";

// Ranges the installer offers for the five words, in file order.
const int16_t kInstallerMaximum[kSettingsWords] = {4, 2, 2, 4, 5};

// A file that ends early leaves the missing words out; they keep the values
// the caller put there (the defaults).  Only the low byte of a word counts.
int readWords(int handle, int16_t *words) {
  int count = 0;
  for (; count < kSettingsWords; ++count) {
    uint8_t bytes[2] = {0, 0};
    uint16_t got = 0;
    if (dosRead(handle, bytes, 2, &got) != kDosOk || got != 2) {
      break;
    }
    words[count] = bytes[0];
  }
  return count;
}

const char *openFailureText() {
  if (criticalErrorCode == kCriticalNotReady) {
    return kTextNotReady;
  }
  if (criticalErrorCode == kCriticalWriteProtect) {
    return kTextWriteProtect;
  }
  return kTextOpenError;
}

// A write (or create) that reported success can still have been answered
// with ignore by the critical-error handler; then nothing reached the disk.
const char *writeFailureText(int error, bool shortWrite) {
  if (shortWrite) {
    return kTextDiskFull;
  }
  if (criticalErrorCode == kCriticalWriteProtect) {
    return kTextWriteProtect;
  }
  if (error != kDosOk) {
    return kTextWriteError;
  }
  if (criticalErrorCode == kCriticalNotReady) {
    return kTextNotReady;
  }
  return criticalErrorCode != -1 ? kTextWriteError : nullptr;
}

}  // namespace

void readInstallerSettings(InstallerChoices *choices) {
  *choices = InstallerChoices{};
  criticalErrorCode = -1;
  int handle = -1;
  if (dosOpen(kSettingsFileName, kDosReadWrite, &handle) != kDosOk) {
    return;
  }
  uint32_t position = 0;
  if (dosSeek(handle, 0, kDosSeekSet, &position) == kDosOk) {
    int16_t words[kSettingsWords] = {1, 1, 1, 1, 1};
    readWords(handle, words);
    for (int i = 0; i < kSettingsWords; ++i) {
      if (words[i] == 0 || words[i] > kInstallerMaximum[i]) {
        words[i] = 1;
      }
    }
    choices->mouseType = words[0];
    choices->communicationPort = words[1];
    choices->functionKeyDisplay = words[2];
    choices->scheduleTimeFrame = words[3];
    choices->characterCode = words[4];
  }
  dosClose(handle);
}

const char *writeInstallerSettings(const InstallerChoices &choices) {
  criticalErrorCode = -1;
  int handle = -1;
  bool created = false;
  int error = dosOpen(kSettingsFileName, kDosReadWrite, &handle);
  if (error == kDosFileNotFound) {
    // It may come to hold the password record, so its owner's only; and only
    // ever a new file, so an open that missed it cannot lead to emptying it.
    criticalErrorCode = -1;
    error = dosCreateNew(kSettingsFileName, kDosOwnerOnlyAttribute, &handle);
    created = error == kDosOk;
    if (error == kDosFileExists) {
      // Still not found: a link to nothing, which has no file to open or make.
      criticalErrorCode = -1;
      error = dosOpen(kSettingsFileName, kDosReadWrite, &handle);
      error = error == kDosFileNotFound ? kDosAccessDenied : error;
    }
  }
  if (error != kDosOk) {
    // A file that exists but cannot be opened (read-only, say) is an open
    // failure too: writing on through a handle we never got would only turn
    // it into a confusing write error.
    return openFailureText();
  }
  // A half-written file of our own is worse than none (the next start takes
  // the defaults); one that was there before may hold the secret area's
  // password record behind the settings, which must survive.
  auto fail = [&](const char *text) {
    dosClose(handle);
    if (created) {
      dosDelete(kSettingsFileName);
    }
    return text;
  };
  if (created && criticalErrorCode != -1) {
    // "Created" on a disk whose critical error was answered with ignore.
    return fail(criticalErrorCode == kCriticalNotReady ? kTextNotReady : kTextWriteProtect);
  }

  const int16_t words[kSettingsWords] = {choices.mouseType, choices.communicationPort, choices.functionKeyDisplay,
                                         choices.scheduleTimeFrame, choices.characterCode};
  uint32_t position = 0;
  criticalErrorCode = -1;
  error = dosSeek(handle, 0, kDosSeekSet, &position);
  if (error != kDosOk) {
    return fail(writeFailureText(error, false));
  }
  for (int16_t word : words) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>((word >> 8) & 0xFF)};
    uint16_t written = 0;
    criticalErrorCode = -1;
    error = dosWrite(handle, bytes, 2, &written);
    const char *failure = writeFailureText(error, error == kDosOk && written < 2);
    if (failure != nullptr) {
      return fail(failure);
    }
  }
  // Bytes 10 and up belong to the secret area: the file is never truncated.
  criticalErrorCode = -1;
  error = dosClose(handle);
  return error == kDosOk ? nullptr : kTextWriteError;
}
