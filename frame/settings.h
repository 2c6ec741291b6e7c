// The settings file PQD@SYS, shared by pqdtool and pqdinst.
#pragma once
#include <cstdint>

constexpr const char *kSettingsFileName = "PQD@SYS";

// What pqdtool derives from the file (read once at start).
struct SystemSettings {
  int16_t mouseInUse = 0;          // 0/1
  int16_t communicationPort = 1;   // 1 COM1, 2 COM2
  int16_t functionKeyDisplay = 1;  // 0/1
  int16_t scheduleTimeFrame = 1;   // 1..4
  int16_t characterCode = 1;       // 1..5 (other values use table 1)
};
extern SystemSettings systemSettings;
void resetSystemSettings();

// The five words as pqdinst keeps them.
struct InstallerChoices {
  int16_t mouseType = 1;           // 1 bus, 2 serial COM1, 3 serial COM2, 4 none
  int16_t communicationPort = 1;   // 1..2
  int16_t functionKeyDisplay = 1;  // 1 display, 2 do not
  int16_t scheduleTimeFrame = 1;   // 1..4
  int16_t characterCode = 1;       // 1..5
};

void readSettings();  // pqdtool, at start
void readInstallerSettings(InstallerChoices *choices);
// 0, or the installer's error text ("DISK FULL !!          " ...) after which
// pqdinst ends; the caller shows it.  Bytes 10 and up are never touched.
const char *writeInstallerSettings(const InstallerChoices &choices);
