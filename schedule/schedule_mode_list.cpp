// The right panel's header and list: the selected date on row 6 and, from
// row 7, the lines of its items (or of a search's hits), each item with its
// times, mark and alarm signs and its text lines; scrolling by line and page.
#include <algorithm>
#include <cstring>

#include "frame/frame_state.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/graphics.h"
#include "store/itemtext.h"

namespace {

constexpr int kMaxItemRows = 15;  // 384 bytes at 26 a line

// The record of a key entry as a text with its display lines.
int loadText(const ScheduleKey &key, ItemBuffer *text, LineLengths *lines) {
  // The whole buffer is zeroed first, so no bytes of the previously loaded item remain behind a
  // shorter one.
  std::memset(text, 0, sizeof *text);
  const int record = keyRecordNumber(key);
  // Record numbers in the keys count from 1 while readItem takes an index from 0. On a bad number
  // or a failed read the zeroed lengths make drawLine skip the text, so the item still shows its
  // times and signs.
  if (record < 1 || record > itemStore.itemCount || readItem(text->text, record - 1, kItemSize) != 0) {
    std::memset(lines, 0, sizeof *lines);
    return 0;
  }
  return splitLines(text, lines, kScheduleLineWidth);
}

// Line `line` (from 0) of an item on text row `row`: the time column, the
// signs on the first line and the text without its closing byte.
void drawLine(const ScheduleKey &key, const ItemBuffer &text, const LineLengths &lines, int line, int row) {
  clearListRow(row);
  // The alarm view uses the time column on the first line only; rowsOf ignores the view, so an
  // item keeps its height when the view changes.
  if (schedule.alarmView) {
    if (line == 0) {
      if (key.alarmHour != kNoTime) {
        printNumber(kTimeColumn, row, "%2d", key.alarmHour, kWhite, kBlack);
      } else {
        printAt(kTimeColumn, row, "--", kWhite, kBlack);
      }
      printAt(kTimeColumn + 2, row, ":", kWhite, kBlack);
      if (key.alarmMinute != kNoTime) {
        printNumber(kTimeColumn + 3, row, "%02d", key.alarmMinute, kWhite, kBlack);
      } else {
        printAt(kTimeColumn + 3, row, "--", kWhite, kBlack);
      }
    }
  } else if (line == 0 && keyHasStart(key)) {
    printTime(row, key.startHour, key.startMinute, 0);
  } else if (line == 1 && keyHasStart(key) && keyHasEnd(key)) {
    printAt(kTimeColumn + 2, row, "\x9D", kWhite, kBlack);
  } else if (line == 2 && keyHasStart(key) && keyHasEnd(key)) {
    printTime(row, key.endHour, key.endMinute, 0);
  }
  if (line == 0) {
    if (key.mark == 1) {
      printAt(35, row, "\x10", kWhite, kBlack);
    }
    if (keyHasAlarm(key)) {
      printAt(41, row, "\x9C", kWhite, kBlack);
    }
  }
  // An item can have more rows than text: one text line with a start and an end takes three rows,
  // and the last two end here. The check also keeps start + length - 1 below from pointing before
  // the line.
  if (line >= kLineLengthsSize || lines.length[line] == 0) {
    return;
  }
  int start = 0;
  for (int k = 0; k < line; ++k) {
    start += lines.length[k];
  }
  int length = lines.length[line];
  const uint8_t last = text.text[start + length - 1];
  if (last == kFieldSeparator || last == kLineBreak || last == kTextEnd) {
    --length;
  }
  if (length > 0) {
    drawTextN(kTextColumn * 8, cellBottom(row), text.text + start, length, kWhite, kBlack);
  }
}

// At least one row, so an item without text can still be seen, and three when start, sign and end
// must fit. One text line with 9:00 to 10:00 gives 3 rows, five text lines give 5. An end without
// a start adds nothing, as in drawLine.
int rowsOf(const ScheduleKey &key, int textLines) {
  int rows = std::max(textLines, 1);
  if (keyHasStart(key)) {
    rows = std::max(rows, keyHasEnd(key) ? 3 : 1);
  }
  return std::min(rows, kMaxItemRows);
}

// The layout item and its line for list line g.
void findLine(int g, int *item, int *line) {
  int k = 0;
  while (k < listLayout.count - 1 && g >= listLayout.itemRows[k]) {
    g -= listLayout.itemRows[k];
    ++k;
  }
  *item = k;
  *line = g;
}

// The display lines of a record at the schedule width.
int textLinesOf(int recordIndex) {
  ItemBuffer text{};
  LineLengths lines{};
  if (recordIndex < 0 || recordIndex >= itemStore.itemCount || readItem(text.text, recordIndex, kItemSize) != 0) {
    return 0;
  }
  return splitLines(&text, &lines, kScheduleLineWidth);
}

int rowsOfItem(int position, int textLines) { return rowsOf(scheduleKeyAt(position), textLines); }

}  // namespace

void measureLayout() {
  listLayout.totalLines = 0;
  for (int k = 0; k < listLayout.count; ++k) {
    const int position = listLayout.key[k];
    // An unreadable record counts as no text lines but still gets its rows, so the heights agree
    // with what drawLine puts on the screen.
    const int rows = rowsOfItem(position, textLinesOf(recordNumber(position) - 1));
    listLayout.itemRows[k] = static_cast<uint8_t>(rows);
    listLayout.totalLines += rows;
  }
}

void layoutDay(const Date &date) {
  schedule.dayFirst = 0;
  schedule.dayCount = findDateRange(date, &schedule.dayFirst);
  listLayout.count = schedule.dayCount;
  for (int k = 0; k < schedule.dayCount; ++k) {
    listLayout.key[k] = static_cast<int16_t>(schedule.dayFirst + k);
  }
  measureLayout();
}

int firstLineOf(int item) {
  int line = 0;
  for (int k = 0; k < item && k < listLayout.count; ++k) {
    line += listLayout.itemRows[k];
  }
  return line;
}

void drawListFrom(int top) {
  clearListArea();
  for (LineSlot &slot : schedule.lineMap) {
    slot = LineSlot{};
  }
  schedule.linesAbove = top;
  schedule.currentItem = -1;
  ItemBuffer text{};
  LineLengths lines{};
  int loaded = -1;
  // The line map has kMaxListRows entries, so the row count is capped to stay inside it.
  const int rows = std::min(listRows(), kMaxListRows);
  for (int r = 0; r < rows && top + r < listLayout.totalLines; ++r) {
    int item = 0, line = 0;
    findLine(top + r, &item, &line);
    const ScheduleKey key = scheduleKeyAt(listLayout.key[item]);
    // Rows of one item follow each other, so its record is read once and not again for each line.
    if (item != loaded) {
      loadText(key, &text, &lines);
      loaded = item;
    }
    drawLine(key, text, lines, line, kListFirstRow + r);
    schedule.lineMap[r] = LineSlot{static_cast<int16_t>(item), static_cast<int16_t>(line + 1)};
  }
  // An empty list, or a top past its end, leaves currentItem at -1. An item scrolled partly off
  // the top stays current while any of its lines is on row 7.
  if (schedule.lineMap[0].line != 0) {
    schedule.currentItem = listLayout.key[schedule.lineMap[0].item];
  }
}

// Draws one item without touching the layout or the line map and returns the row after its last
// drawn line, which is listLastRow() + 1 when the item is cut off at the bottom.
int drawItemLines(const ScheduleKey &key, int firstRow) {
  ItemBuffer text{};
  LineLengths lines{};
  const int rows = rowsOf(key, loadText(key, &text, &lines));
  int row = firstRow;
  for (int line = 0; line < rows && row <= listLastRow(); ++line, ++row) {
    drawLine(key, text, lines, line, row);
  }
  return row;
}

void drawDayHeader(const Date &date) {
  drawBox(279, frameState.workAreaBottom + 1, 545, 265, kBlack, 1);
  drawDayHeaderText(date);
}

void drawDayHeaderText(const Date &date) {
  if (schedule.alarmView) {
    printAt(36, 6, "ALARM ", kWhite, kBlack);
  }
  printNumber(47, 6, "%4d", date.year, kWhite, kBlack);
  printAt(52, 6, "-", kWhite, kBlack);
  printNumber(54, 6, "%2d", date.month, kWhite, kBlack);
  printAt(57, 6, "-", kWhite, kBlack);
  printNumber(59, 6, "%2d", date.day, kWhite, kBlack);
  printAt(62, 6, "(   )", kWhite, kBlack);
  // Goes into the three blanks between the brackets, so it must follow them.
  printAt(63, 6, weekdayName(weekdayOf(date)), isHighlighted(date) ? kRed : kWhite, kBlack);
}

int drawDayList(const Date &date) {
  // The layout has to be rebuilt before drawing, because drawListFrom reads only listLayout, which
  // may still hold a search's hits.
  layoutDay(date);
  drawListFrom(0);
  redrawDayBars(date);
  return schedule.dayCount;
}

void scrollList(int scroll) {
  const int top = schedule.linesAbove;
  const int total = listLayout.totalLines;
  const int rows = listRows();
  switch (scroll) {
    case 12:
      if (top > 0) {
        drawListFrom(top - 1);
      }
      break;
    case 13:
      // The last line may move up to row 7 but no further: with 25 lines, top stops at 24.
      if (total - top > 1) {
        drawListFrom(top + 1);
      }
      break;
    case 14:
      // Pages only if a line lies below the last row shown. With 11 rows and 25 lines, top goes 0,
      // 11, 22 and stays there.
      if (top + rows - 1 < total - 1) {
        drawListFrom(top + rows);
      }
      break;
    case 11:
      if (top > 0) {
        drawListFrom(std::max(0, top - rows));
      }
      break;
    default:
      break;
  }
}
