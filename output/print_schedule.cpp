// The prints of the Schedule: one item, or the items of a range of dates,
// each line 30 characters of date, mark, times or alarm, then its text.
#include <cstdio>
#include <cstring>

#include "output/print.h"
#include "output/print_job.h"
#include "schedule/schedule_items.h"
#include "store/items.h"

namespace {

// Columns 0 to 16 hold the date, 17 the mark and 18 to 29 the times, which leaves 50 of the 80
// columns for text.
constexpr int kHeadingWidth = 30;

// The remainders keep both numbers to two digits. Five bytes are copied without the ending zero,
// which would cut the heading short.
void putTime(char *at, int hour, int minute) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", hour % 100, minute % 100);
  std::memcpy(at, text, 5);
}

int printItemAt(int position) {
  const ScheduleKey key = scheduleKeyAt(position);
  ItemBuffer item;
  std::memset(item.text, 0, sizeof item.text);
  if (readItem(item.text, keyRecordNumber(key) - 1, kItemSize) != 0) {
    return -1;
  }
  LineLengths lines;
  const int textLines = splitLines(&item, &lines, kScheduleLineWidth);
  int count = textLines;
  if (keyHasStart(key) && count < 1) {
    count = 1;
  }
  if (keyHasAlarm(key) && count < 2) {
    count = 2;
  }
  const Date date = keyDate(key);
  // The date is shown on the first item of a day. startPrintJob clears lastDate, so the first item
  // of a job shows it too.
  const bool firstOfDate = !sameDate(date, printJob.lastDate);
  printJob.lastDate = date;
  int at = 0;
  for (int k = 0; k < count; ++k) {
    uint8_t line[kPrintLineSize];
    char heading[kHeadingWidth + 1];
    std::memset(heading, ' ', kHeadingWidth);
    heading[kHeadingWidth] = 0;
    if (k == 0) {
      if (firstOfDate) {
        char text[24];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d (%s) ", date.year % 10000, date.month % 100,
                      date.day % 100, kWeekdayNames[weekdayOf(date) % 7]);
        // Ten characters of date, a blank, a three-letter weekday in brackets and a blank make 17.
        std::memcpy(heading, text, 17);
      }
      heading[17] = key.mark ? '>' : ' ';
      if (keyHasStart(key)) {
        putTime(heading + 18, key.startHour, key.startMinute);
        if (keyHasEnd(key)) {
          heading[23] = '-';
          putTime(heading + 24, key.endHour, key.endMinute);
        }
      }
    } else if (k == 1 && keyHasAlarm(key)) {
      // The alarm time goes to column 24, below the end time of the line above.
      std::memcpy(heading + 18, "ALARM ", 6);
      putTime(heading + 24, key.alarmHour, key.alarmMinute);
    }
    std::memcpy(line, heading, kHeadingWidth);
    int n = kHeadingWidth;
    // Lines added for the times or the alarm have a heading but no text.
    if (k < textLines) {
      const int length = lines.length[k];
      for (int i = 0; i < length && n < kPrintLineSize; ++i) {
        line[n++] = printCharacter(item.text[at + i]);
      }
      at += length;
    }
    if (printLine(0, line, n, true) != 0 || printCancelled()) {
      return -1;
    }
  }
  return printBlankLines(1);
}

}  // namespace

int printScheduleItem(int position) {
  // Tested before the job starts, so a bad position sends nothing to the printer.
  if (position < 0 || position >= itemStore.itemCount) {
    return -1;
  }
  if (startPrintJob(true) != 0) {
    return -1;
  }
  return endPrintJob(printItemAt(position));
}

int printScheduleRange(const Date &start, const Date &end) {
  const int count = itemStore.itemCount;
  if (count == 0) {
    return -1;
  }
  // As the range transmit: the range is cut to the dates that hold items.
  Date from = start;
  Date to = end;
  const Date first = keyDate(scheduleKeyAt(0));
  const Date last = keyDate(scheduleKeyAt(count - 1));
  // compareDates(a, b) is +1 when b comes after a.
  if (compareDates(first, from) < 0) {
    from = first;
  }
  if (compareDates(last, to) > 0) {
    to = last;
  }
  // Catches a reversed range and one that misses the stored dates. With items from May 3 to May
  // 20, a request for June cuts the end to May 20, before the start of June 1.
  if (compareDates(from, to) < 0 || !isValidDate(from)) {
    return -1;
  }
  if (startPrintJob(true) != 0) {
    return -1;
  }
  int result = 0;
  for (Date date = from;;) {
    int position = 0;
    // A day without items gives a count of 0 and prints nothing, but Esc is still asked for below.
    const int items = findDateRange(date, &position);
    for (int i = 0; i < items && result == 0; ++i) {
      result = printItemAt(position + i);
    }
    if (result != 0) {
      break;
    }
    if (printCancelled()) {
      result = -1;
      break;
    }
    // Tested after printing, so the end date is included. A date that cannot be stepped further
    // ends the loop without making the job fail.
    if (sameDate(date, to) || stepDays(&date, 1) != 0) {
      break;
    }
  }
  return endPrintJob(result);
}
