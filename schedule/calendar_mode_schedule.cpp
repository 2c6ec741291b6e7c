// Where the Calendar meets the Schedule mode: the selected day becomes the
// date the Schedule opens on.
#include "schedule/calendar_mode_internal.h"
#include "schedule/schedule_mode.h"

void handScheduleDate() {
  Date date;
  if (!selectedDate(&date)) {
    return;  // the Schedule keeps its own date
  }
  setScheduleDate(date);
}
