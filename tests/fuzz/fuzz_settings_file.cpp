// Fuzzing the readers of PQD@SYS: any bytes must give settings in their
// ranges to pqdtool and to pqdinst, and a password record no longer than its
// buffer, without reading outside a buffer.  The password itself is not
// checked here: the hash check's cost is the record's to set (see the secret
// area), not a parser's.
#include <cstdint>
#include <string>

#include "frame/critical.h"
#include "frame/settings.h"
#include "platform/dos.h"
#include "secret/secret.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

std::string directory;

using fuzzfiles::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (directory.empty()) {
    directory = fuzzfiles::makeDirectory("/tmp/pqd-fuzz-settings-XXXXXX");
  }
  resetDos();
  dosSetDataDirectory(directory.c_str());
  fuzzfiles::writeFile(directory, "PQD@SYS", data, size);

  resetSystemSettings();
  readSettings();
  check(systemSettings.mouseInUse == 0 || systemSettings.mouseInUse == 1);
  check(systemSettings.functionKeyDisplay == 0 || systemSettings.functionKeyDisplay == 1);

  InstallerChoices choices;
  readInstallerSettings(&choices);
  check(choices.mouseType >= 1 && choices.mouseType <= 4);
  check(choices.communicationPort >= 1 && choices.communicationPort <= 2);
  check(choices.functionKeyDisplay >= 1 && choices.functionKeyDisplay <= 2);
  check(choices.scheduleTimeFrame >= 1 && choices.scheduleTimeFrame <= 4);
  check(choices.characterCode >= 1 && choices.characterCode <= 5);

  resetSecretState();
  const int registered = readPasswordRecord();
  check(registered == 0 || registered == 1);
  check(secretState.recordLength >= 0 && secretState.recordLength <= kRecordTextLimit);
  return 0;
}
