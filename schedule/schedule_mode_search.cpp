// The schedule search: the typed text (or the typed times) matched against
// the items in key order from today's date on, then back before it; the
// hits of one date at a time in the list, the keys moving on to the hits of
// the dates after and before.
#include <algorithm>

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "schedule/schedule_mode_internal.h"
#include "schedule/schedule_search.h"
#include "screen/graphics.h"

namespace {

constexpr int kNotFound = 1, kNoRecord = 2;

ScheduleSearchKey searchKey;

// The next hit from `from` in `direction`, -1 when there is none (or a
// record could not be read, which has been shown).
int findHit(int from, int direction) {
  const int hit = findScheduleHit(searchKey, from, direction > 0 ? kSearchForward : kSearchBackward);
  return hit >= 0 ? hit : -1;
}

// The hits of `date` as the list's layout.
void layoutHits(const Date &date) {
  int first = 0;
  listLayout.count = findDateRange(date, &first) > 0
                         ? collectDateHits(searchKey, first, listLayout.key, kScheduleItemLimit)
                         : 0;
  measureLayout();
}

// A hit shown with its date: from its first line, or its last line alone
// on row 7 when the list went back to it.
void showHit(int position, int lastLine) {
  if (frameState.searchState == 0) {
    toggleSearchIndicator();
  }
  const Date date = keyDate(scheduleKeyAt(position));
  if (!sameDate(date, schedule.selectedDate)) {
    moveSelection(date);
  }
  drawDayHeader(date);
  layoutHits(date);
  int item = 0;
  while (item < listLayout.count - 1 && listLayout.key[item] != position) {
    ++item;
  }
  const int top = lastLine ? firstLineOf(item) + listLayout.itemRows[item] - 1 : firstLineOf(item);
  schedule.view = kViewResults;
  drawListFrom(top);
}

int firstHitShown() { return listLayout.count > 0 ? listLayout.key[0] : 0; }
int lastHitShown() { return listLayout.count > 0 ? listLayout.key[listLayout.count - 1] : 0; }

// What the not-found box's key asks: a mode, a clear, a new key.
int afterNotFound(int result) {
  if (result >= 1 && result <= 7) {
    ScheduleEvent event;
    event.choice.mode = result;
    return dispatchScheduleEvent(event);
  }
  if (result == 0) {
    ScheduleEvent event;
    event.choice.command = kCommandClear;
    return dispatchScheduleEvent(event);
  }
  if (result >= 32) {
    ScheduleEvent event;
    event.character = result;
    return dispatchScheduleEvent(event);
  }
  return 0;
}

}  // namespace

void closeScheduleResults() {
  if (frameState.searchState != 0) {
    toggleSearchIndicator();
  }
  if (schedule.view == kViewResults) {
    schedule.view = kViewDayList;
  }
}

int runScheduleSearch(int kind) {
  if (schedule.view == kViewResults) {
    closeScheduleResults();
    drawDayHeader(schedule.selectedDate);
    drawDayList(schedule.selectedDate);
    return 0;
  }
  if (!inputPending()) {
    return 0;
  }
  ScheduleTimes times;
  if (inputHasTime()) {
    times.startHour = static_cast<int16_t>(schedule.start.hour);
    times.startMinute = static_cast<int16_t>(schedule.start.minute);
    times.endHour = static_cast<int16_t>(schedule.end.hour);
    times.endMinute = static_cast<int16_t>(schedule.end.minute);
  }
  int length = 0;
  while (length < kItemSize && itemText.itemBuffer.text[length] != 0) {
    ++length;
  }
  setScheduleSearchKey(&searchKey, kind == kCommandSearch ? kScheduleSearch : kScheduleRandomSearch,
                       itemText.itemBuffer.text, length, times);
  if (itemStore.itemCount == 0) {
    return afterNotFound(showNotFoundBox(kNoRecord));
  }
  const int hit = firstScheduleHit(searchKey, schedule.todayPosition);
  if (hit == -2) {
    return 0;  // a record could not be read: shown, the input stays
  }
  if (hit < 0) {
    return afterNotFound(showNotFoundBox(kNotFound));
  }
  clearInput();
  showHit(hit, 0);
  return 0;
}

void moveInScheduleResults(int scroll) {
  const int top = schedule.linesAbove;
  const int total = listLayout.totalLines;
  const int rows = listRows();
  int next = -1;
  switch (scroll) {
    case 13:
      if (total - top > 1) {
        drawListFrom(top + 1);
      } else if ((next = findHit(lastHitShown() + 1, +1)) >= 0) {
        showHit(next, 0);
      }
      break;
    case 14:
      if (top + rows - 1 < total - 1) {
        drawListFrom(top + rows);
      } else if ((next = findHit(lastHitShown() + 1, +1)) >= 0) {
        showHit(next, 0);
      }
      break;
    case 12:
      if (top > 0) {
        drawListFrom(top - 1);
      } else if ((next = findHit(firstHitShown() - 1, -1)) >= 0) {
        showHit(next, 1);
      }
      break;
    case 11:
      if (top > 0) {
        drawListFrom(std::max(0, top - rows));
      } else if ((next = findHit(firstHitShown() - 1, -1)) >= 0) {
        showHit(next, 1);
      }
      break;
    default:
      break;
  }
}
