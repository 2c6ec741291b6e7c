// The password record in PQD@SYS: an Argon2id hash of the password where the
// older program kept the password itself in a reversible form, and the
// scramble key beside it.
#include <sodium.h>

#include <cstring>

#include "frame/critical.h"
#include "frame/settings.h"
#include "platform/data_lock.h"
#include "platform/dos.h"
#include "secret/secret_records.h"
#include "store/itemtext.h"
#include "store/report.h"

SecretState secretState;

void resetSecretState() {
  sodium_memzero(&secretState, sizeof secretState);
  secretState = SecretState{};
}

namespace {

constexpr char kNewSettingsFileName[] = "PQD@SYS.NEW";
constexpr char kHashPrefix[] = "$argon2id$";
constexpr unsigned long long kHashOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kHashMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
constexpr int kSettingsBytes = 10;
constexpr int kImageSize = kPasswordRecordOffset + 4 + kRecordTextLimit;

bool sodiumReady() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    state = sodium_init() >= 0 ? 1 : -1;
  }
  return state == 1;
}

void putWord(uint8_t *at, int value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The five settings words as the program runs with them, for a settings
// file that does not exist yet (or is shorter than its settings).
void settingsWordsInUse(uint8_t *bytes) {
  putWord(bytes, systemSettings.mouseInUse != 0 ? 1 : 4);
  putWord(bytes + 2, systemSettings.communicationPort);
  putWord(bytes + 4, systemSettings.functionKeyDisplay != 0 ? 1 : 2);
  putWord(bytes + 6, systemSettings.scheduleTimeFrame);
  putWord(bytes + 8, systemSettings.characterCode);
}

// Up to `count` bytes of PQD@SYS from offset 0; the number read, 0 when the
// file does not exist, -1 when it cannot be opened or read.
int readSettingsFile(uint8_t *bytes, int count) {
  int handle = -1;
  criticalErrorCode = -1;
  int error = dosOpen(kSettingsFileName, kDosRead, &handle);
  if (error == kDosFileNotFound) {
    return 0;
  }
  if (error != kDosOk) {
    return -1;
  }
  uint16_t got = 0;
  criticalErrorCode = -1;
  error = dosRead(handle, bytes, static_cast<uint16_t>(count), &got);
  // A critical error answered with ignore reports success with what it
  // did not read.
  const bool read = error == kDosOk && criticalErrorCode == -1;
  dosClose(handle);
  return read ? got : -1;
}

// The disk-error message of a write, also for one that reported success on
// a disk whose critical error was answered with ignore.
void reportWriteFailure(int error, bool shortWrite) {
  if (error == kDosOk && !shortWrite && criticalErrorCode == kCriticalNotReady) {
    reportMessage(kReportNotReady);
    return;
  }
  reportDiskError(error != kDosOk ? error : (shortWrite ? -1 : 0), kDiskWrite);
}

bool isHashRecord(const uint8_t *record, int length) {
  const int prefix = static_cast<int>(sizeof kHashPrefix) - 1;
  return length > prefix && std::memcmp(record, kHashPrefix, prefix) == 0;
}

// The older program's form: the chained transform under a key byte that
// only it knew, so every one of the 256 is tried.
bool matchesReversibleRecord(const uint8_t *password, int length) {
  if (length != secretState.recordLength) {
    return false;
  }
  uint8_t work[kRecordTextLimit];
  bool match = false;
  for (int key = 0; key < 256 && !match; ++key) {
    std::memcpy(work, password, length);
    chainScramble(static_cast<uint8_t>(key), work, length);
    match = sodium_memcmp(work, secretState.record, length) == 0;
  }
  sodium_memzero(work, sizeof work);
  return match;
}

// The whole new file to a name beside PQD@SYS, then renamed over it: until
// the rename the old file is untouched.
int replaceSettingsFile(const uint8_t *image, int size) {
  criticalErrorCode = -1;
  dosDelete(kNewSettingsFileName);  // a leftover of a write cut short
  int handle = -1;
  criticalErrorCode = -1;
  int error = dosCreateNew(kNewSettingsFileName, kDosOwnerOnlyAttribute, &handle);
  if (error != kDosOk) {
    reportWriteFailure(error, false);
    return -1;
  }
  uint16_t written = 0;
  criticalErrorCode = -1;
  error = dosWrite(handle, image, static_cast<uint16_t>(size), &written);
  bool failed = error != kDosOk || written < size || criticalErrorCode != -1;
  if (failed) {
    reportWriteFailure(error, error == kDosOk && written < size);
  }
  if (!failed) {
    criticalErrorCode = -1;
    error = dosCommit(handle);
    failed = error != kDosOk || criticalErrorCode != -1;
    if (failed) {
      reportWriteFailure(error, false);
    }
  }
  criticalErrorCode = -1;
  if (dosClose(handle) != kDosOk && !failed) {
    failed = true;
    reportWriteFailure(kDosGeneralFailure, false);
  }
  if (!failed) {
    criticalErrorCode = -1;
    error = dosRename(kNewSettingsFileName, kSettingsFileName);
    failed = error != kDosOk;
    if (failed) {
      reportWriteFailure(error, false);
    }
  }
  if (failed) {
    criticalErrorCode = -1;
    dosDelete(kNewSettingsFileName);
    return -1;
  }
  return 0;
}

}  // namespace

uint8_t newScrambleKey() {
  uint8_t key = 0;
  if (sodiumReady()) {
    randombytes_buf(&key, 1);
  }
  return key;
}

int readPasswordRecord() {
  uint8_t image[kImageSize] = {};
  int got = readSettingsFile(image, kImageSize);
  secretState.registered = 0;
  secretState.recordLength = 0;
  sodium_memzero(secretState.record, sizeof secretState.record);
  if (got < 0) {
    // A file that is there but cannot be read is no missing password: taken
    // for one, it would lead to a new registration that sets the secret
    // files aside.
    reportMessage(criticalErrorCode == kCriticalNotReady ? kReportNotReady : kReportReadError);
    return -1;
  }
  if (got < kPasswordRecordOffset + 4) {
    return 0;
  }
  const int length = image[kPasswordRecordOffset + 2];
  int present = got - (kPasswordRecordOffset + 4);
  int n = length < kRecordTextLimit ? length : kRecordTextLimit;
  n = n < present ? n : present;
  if (n <= 0) {
    return 0;
  }
  secretState.scrambleKey = image[kPasswordRecordOffset];
  secretState.recordLength = static_cast<int16_t>(n);
  std::memcpy(secretState.record, image + kPasswordRecordOffset + 4, n);
  secretState.registered = 1;
  sodium_memzero(image, sizeof image);
  return 1;
}

int writePasswordRecord(const uint8_t *password, int length) {
  const DataWriteScope writing;
  if (length < 1 || length > kPasswordLimit || !sodiumReady()) {
    return -1;
  }
  char hash[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str(hash, reinterpret_cast<const char *>(password), static_cast<unsigned long long>(length),
                        kHashOpsLimit, kHashMemLimit) != 0) {
    reportMessage(kReportWriteError);
    return -1;
  }
  const int hashLength = static_cast<int>(std::strlen(hash));
  if (hashLength > kRecordTextLimit) {
    reportMessage(kReportWriteError);
    return -1;
  }
  uint8_t image[kImageSize] = {};
  settingsWordsInUse(image);
  uint8_t existing[kSettingsBytes];
  int got = readSettingsFile(existing, kSettingsBytes);
  if (got < 0) {
    reportWriteFailure(kDosAccessDenied, false);
    return -1;
  }
  // The settings words of the file stay as pqdinst wrote them.
  std::memcpy(image, existing, got);
  putWord(image + kPasswordRecordOffset, secretState.scrambleKey);
  putWord(image + kPasswordRecordOffset + 2, hashLength);
  std::memcpy(image + kPasswordRecordOffset + 4, hash, hashLength);
  const int size = kPasswordRecordOffset + 4 + hashLength;
  if (replaceSettingsFile(image, size) != 0) {
    return -1;
  }
  secretState.registered = 1;
  secretState.recordLength = static_cast<int16_t>(hashLength);
  sodium_memzero(secretState.record, sizeof secretState.record);
  std::memcpy(secretState.record, hash, hashLength);
  return 0;
}

int matchPassword(const uint8_t *password, int length) {
  const DataWriteScope writing;
  if (secretState.registered == 0 || length < 1 || !sodiumReady()) {
    return 0;
  }
  if (isHashRecord(secretState.record, secretState.recordLength)) {
    char hash[kRecordTextLimit + 1] = {};
    std::memcpy(hash, secretState.record, secretState.recordLength);
    if (crypto_pwhash_str_verify(hash, reinterpret_cast<const char *>(password),
                                 static_cast<unsigned long long>(length)) != 0) {
      return 0;
    }
    // A hash made with other limits than today's (an older version, a
    // weaker machine) is made again now that the password is at hand.
    // Should the rewrite fail (reported), the old record still opens.
    if (crypto_pwhash_str_needs_rehash(hash, kHashOpsLimit, kHashMemLimit) != 0) {
      writePasswordRecord(password, length);
    }
    return 1;
  }
  if (!matchesReversibleRecord(password, length)) {
    return 0;
  }
  // The right password for a record of the older program: from now on only
  // its hash is kept.  Should the rewrite fail (shown), the old record stays
  // and the area still opens.
  writePasswordRecord(password, length);
  return 1;
}
