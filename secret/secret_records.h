// The secret area: a second set of data files for the Telephone directory,
// the Business card library, the Memo and the Schedule, opened with a
// password.  While it is open the item store's secret switch is on and the
// modes work on the PQD@SEC files, whose records the store scrambles.
//
// The password itself is never kept: PQD@SYS holds an Argon2id hash of it in
// the bytes the password record always had (key word at 10, length word at
// 12, the bytes from 14).  The scrambling of the records is the file
// format's and hides them from a casual look only; it is not encryption.
//
// This part has no screen: its failures go through store/report.h.
#pragma once
#include <cstdint>

#include "store/file_names.h"

constexpr int kPasswordLimit = 160;     // characters of a password
constexpr int kRecordTextLimit = 160;   // bytes of the record's text
constexpr int kPasswordRecordOffset = 10;

struct SecretState {
  int16_t registered = 0;  // a password record was read or written
  uint8_t scrambleKey = 0;
  // The record's text as it lies in the file: the hash string, or the
  // older program's reversible form until it is rewritten.
  int16_t recordLength = 0;
  uint8_t record[kRecordTextLimit + 1] = {};
  // Set by a mode when its last input was CLEAR (with nothing typed), so
  // that SECRET right after it changes the password instead of closing.
  int16_t clearedBeforeSecret = 0;
};
extern SecretState secretState;
void resetSecretState();

// --- The password record (secret/password_record.cpp) ---------------------

// 1 when PQD@SYS holds a password record (it and the scramble key are then
// in secretState), 0 when it holds none or does not exist, -1 (the message
// shown) when it is there but cannot be read.
int readPasswordRecord();
// The hash of the typed password, with secretState.scrambleKey, written to
// PQD@SYS.  The new file is written beside the old one and takes its place
// only when it is complete, so a failed write leaves the previous record as
// it was.  0, or -1 after the failure was shown.
int writePasswordRecord(const uint8_t *password, int length);
// 1 when the typed password is the registered one.  A record in the older
// reversible form is accepted under any of its 256 key bytes and rewritten at
// once as a hash.
int matchPassword(const uint8_t *password, int length);
// A new scramble key from the system's random source.
uint8_t newScrambleKey();

// --- The files (secret/secret_files.cpp) -----------------------------------

// PQD@SYS and every secret file there is: readable and writable by their
// owner only, whatever mode they came with.
void makeSecretFilesOwnerOnly();
// Empties the secret area for a new registration.  Files that still hold
// items are first moved aside as PQD@Snnn.* (the first nnn none of whose
// names exists, made owner-only); empty ones are deleted.  0, or -1 when
// something could not be moved aside (nothing is deleted then).
int deleteSecretFiles();

