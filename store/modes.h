// The organizer's modes by number, as the mode strip, the files and the
// exchange records all count them.
#pragma once
#include <cstdint>

enum ModeId : int16_t {
  kModeNone = 0, kModeTelephone = 1, kModeBusinessCard = 2, kModeMemo = 3,
  kModeSchedule = 4, kModeCalendar = 5, kModeSecret = 6, kModeLeave = 7
};
