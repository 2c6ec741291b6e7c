// The current schedule item moved between the open and the secret area: its
// text with the date, times, alarm and mark of its key.  An alarm that clashes
// with an item of the same date there keeps it where it was.
#include <cstring>

#include "schedule/schedule_mode_internal.h"
#include "screen/editor.h"
#include "secret/secret.h"
#include "store/items.h"

namespace {

ScheduleItem movedItem;

int readCurrentSchedule(int position, int *mark) {
  if (position < 0 || position >= itemStore.itemCount) {
    return -1;
  }
  const ScheduleKey key = scheduleKeyAt(position);
  uint8_t text[kItemSize];
  if (readItem(text, keyRecordNumber(key) - 1, kItemSize) != 0) {
    return -1;
  }
  std::memset(&itemText.itemBuffer, 0, sizeof itemText.itemBuffer);
  loadEditorText(&itemText.itemBuffer, text);
  splitLines(&itemText.itemBuffer, &itemText.lineLengths, kScheduleLineWidth);
  movedItem = scheduleItemFromKey(key, position);
  *mark = key.mark == 1 ? 1 : 0;
  return 0;
}

int storeNewSchedule(int mark) {
  ScheduleItem item = movedItem;
  item.mark = static_cast<int16_t>(mark);
  item.record = -1;
  item.keyIndex = -1;
  int position = -1;
  return insertScheduleItem(&itemText.itemBuffer, &itemText.lineLengths, item, &position) == 0 ? position : -1;
}

int closeScheduleArea() {
  const int saved = saveScheduleStore();
  closeScheduleStore();
  return saved;
}

const AreaMoveHooks kScheduleMoveHooks = [] {
  AreaMoveHooks hooks;
  hooks.readCurrent = readCurrentSchedule;
  hooks.storeNew = storeNewSchedule;
  hooks.removeAt = deleteScheduleItem;
  hooks.openArea = openScheduleStore;
  hooks.closeArea = closeScheduleArea;
  return hooks;
}();

}  // namespace

void transferScheduleItem(int toOpenArea) {
  const int position = schedule.currentItem;
  if (position < 0 || position >= itemStore.itemCount) {
    return;
  }
  const int moved = toOpenArea != 0 ? transferToOpenArea(kScheduleMoveHooks, position, 0)
                                    : transferToSecretArea(kScheduleMoveHooks, position);
  if (moved >= 0 && moved < itemStore.itemCount) {
    schedule.selectedDate = keyDate(scheduleKeyAt(moved));
  }
  clearInput();
  const int today = lowerBoundDate(schedule.today);
  schedule.todayPosition = today < 0 ? itemStore.itemCount : today;
  drawScheduleFrame();
  drawPanelTitle("D  A  T  A  ");
  showSchedule();
  schedule.view = kViewDayList;
}
