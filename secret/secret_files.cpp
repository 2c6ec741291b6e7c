// The eight secret files: clearing them for a new registration without
// losing what they still hold, and keeping them, with PQD@SYS, for their
// owner's eyes only.
#include <cstdio>
#include <cstring>

#include "frame/critical.h"
#include "frame/settings.h"
#include "platform/data_lock.h"
#include "platform/dos.h"
#include "secret/secret_records.h"
#include "store/items.h"
#include "store/report.h"

namespace {

constexpr int kAsideSets = 999;
constexpr int kNameSize = 13;

// The eight names in one list: data file, mark file, mode by mode.
const char *secretFile(int k) { return (k % 2) == 0 ? kSecretDataFiles[k / 2] : kSecretMarkFiles[k / 2]; }

// The name a secret file gets when it is moved aside into set `set`:
// PQD@Snnn with its own extension.  No other file of the program starts so.
void asideName(int k, int set, char *name) {
  const char *extension = std::strchr(secretFile(k), '.');
  std::snprintf(name, kNameSize, "PQD@S%03d%s", set, extension);
}

bool fileExists(const char *path) {
  DosFindData found;
  criticalErrorCode = -1;
  return dosFindFirst(path, 0, &found) == kDosOk;
}

// A data file longer than its end record holds (or held) items.
bool holdsItems(const char *path) {
  DosFindData found;
  criticalErrorCode = -1;
  return dosFindFirst(path, 0, &found) == kDosOk && found.size > static_cast<uint32_t>(kItemSize);
}

// The first set none of whose eight names exists; -1 when all are taken.
int freeAsideSet() {
  char name[kNameSize];
  for (int set = 1; set <= kAsideSets; ++set) {
    bool taken = false;
    for (int k = 0; k < 2 * kSecretModes && !taken; ++k) {
      asideName(k, set, name);
      taken = fileExists(name);
    }
    if (!taken) {
      return set;
    }
  }
  return -1;
}

int moveAside() {
  const int set = freeAsideSet();
  if (set < 0) {
    reportMessage(kReportWriteError);  // nowhere left to keep them
    return -1;
  }
  char name[kNameSize];
  for (int k = 0; k < 2 * kSecretModes; ++k) {
    if (!fileExists(secretFile(k))) {
      continue;
    }
    asideName(k, set, name);
    criticalErrorCode = -1;
    const int error = dosRename(secretFile(k), name);
    if (error != kDosOk) {
      reportDiskError(error, kDiskWrite);
      return -1;
    }
    dosMakeOwnerOnly(name);  // still the secret items, whatever mode they came with
  }
  return 0;
}

}  // namespace

void makeSecretFilesOwnerOnly() {
  // Files copied from an old PC or a backup, or renamed back from PQD@Snnn,
  // come with the mode they had; a file that is not there is no failure.
  criticalErrorCode = -1;
  dosMakeOwnerOnly(kSettingsFileName);
  for (int k = 0; k < 2 * kSecretModes; ++k) {
    criticalErrorCode = -1;
    dosMakeOwnerOnly(secretFile(k));
  }
}

int deleteSecretFiles() {
  const DataWriteScope writing;
  bool holding = false;
  for (int mode = 0; mode < kSecretModes && !holding; ++mode) {
    holding = holdsItems(kSecretDataFiles[mode]);
  }
  if (holding) {
    return moveAside();
  }
  for (int k = 0; k < 2 * kSecretModes; ++k) {
    criticalErrorCode = -1;
    dosDelete(secretFile(k));
  }
  return 0;
}
