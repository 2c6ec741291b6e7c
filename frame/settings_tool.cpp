// The programs' reader of the settings file (pqdtool, pqdutil); pqdinst
// reads its own choices and reports nothing, so this half lives with the
// data layer, whose reports it uses.
#include "frame/critical.h"
#include "frame/settings.h"
#include "platform/dos.h"
#include "store/report.h"

void readSettings() {
  criticalErrorCode = -1;
  int handle = -1;
  int error = dosOpen(kSettingsFileName, kDosReadWrite, &handle);
  if (error != kDosOk) {
    // A missing file is the normal first run; only a refused one is reported.
    if (error == kDosAccessDenied) {
      reportDiskError(error, kDiskOpen);
    }
    return;
  }
  uint32_t position = 0;
  if (dosSeek(handle, 0, kDosSeekSet, &position) != kDosOk) {
    dosClose(handle);
    return;
  }
  // A file that ends early (or a read that fails) leaves the later settings
  // at their defaults.  Only the low byte of each word counts.
  for (int word = 0; word < 5; ++word) {
    uint8_t bytes[2] = {0, 0};
    uint16_t got = 0;
    if (dosRead(handle, bytes, 2, &got) != kDosOk || got != 2) {
      break;
    }
    const int16_t value = bytes[0];
    switch (word) {
      case 0: systemSettings.mouseInUse = (value >= 1 && value <= 3) ? 1 : 0; break;
      case 1: systemSettings.communicationPort = value; break;
      case 2: systemSettings.functionKeyDisplay = value == 1 ? 1 : 0; break;
      case 3: systemSettings.scheduleTimeFrame = value; break;
      default: systemSettings.characterCode = value; break;
    }
  }
  dosClose(handle);
}
