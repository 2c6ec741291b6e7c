// The schedule search: the typed text (or the typed times) matched against
// the items in key order from today's date on, then back before it; the
// hits of one date at a time in the list, the keys moving on to the hits of
// the dates after and before.
#include <algorithm>
#include <cstring>

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/graphics.h"
#include "store/search.h"

namespace {

constexpr int kNotFound = 1, kNoRecord = 2;

SearchTerms searchTerms;

bool matches(int position) {
  if (schedule.timeKey) {
    ScheduleTimes key;
    key.startHour = static_cast<int16_t>(schedule.keyStart.hour);
    key.startMinute = static_cast<int16_t>(schedule.keyStart.minute);
    key.endHour = static_cast<int16_t>(schedule.keyEnd.hour);
    key.endMinute = static_cast<int16_t>(schedule.keyEnd.minute);
    return matchTimeKey(schedule.searchKind, key, scheduleKeyAt(position)) != 0;
  }
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return false;
  }
  return schedule.searchKind == kCommandSearch ? matchesFieldStart(record, searchTerms, kRuleAnyField)
                                               : matchesAnywhere(record, searchTerms);
}

// The next hit from `from` in `direction`, -1 when there is none.
int findHit(int from, int direction) {
  for (int i = from; i >= 0 && i < itemStore.itemCount; i += direction) {
    if (matches(i)) {
      return i;
    }
  }
  return -1;
}

// The hits of `date` as the list's layout.
void layoutHits(const Date &date) {
  int first = 0;
  const int count = findDateRange(date, &first);
  listLayout.count = 0;
  listLayout.totalLines = 0;
  for (int i = first; i < first + count; ++i) {
    if (!matches(i)) {
      continue;
    }
    const int rows = rowsOfItem(i, textLinesOf(recordNumber(i) - 1));
    listLayout.key[listLayout.count] = static_cast<int16_t>(i);
    listLayout.itemRows[listLayout.count] = static_cast<uint8_t>(rows);
    ++listLayout.count;
    listLayout.totalLines += rows;
  }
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
  schedule.searchKind = static_cast<int16_t>(kind);
  schedule.timeKey = inputHasTime() ? 1 : 0;
  schedule.keyStart = schedule.start;
  schedule.keyEnd = schedule.end;
  if (!schedule.timeKey) {
    int length = 0;
    while (length < kItemSize && itemText.itemBuffer.text[length] != 0) {
      ++length;
    }
    splitTerms(itemText.itemBuffer.text, length, &searchTerms);
  }
  if (itemStore.itemCount == 0) {
    return afterNotFound(showNotFoundBox(kNoRecord));
  }
  int hit = findHit(std::min<int>(schedule.todayPosition, itemStore.itemCount), +1);
  if (hit < 0) {
    hit = findHit(schedule.todayPosition - 1, -1);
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
