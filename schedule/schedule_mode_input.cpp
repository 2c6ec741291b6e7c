// The item under input (IN) and the search key (OUT) in the right panel:
// the text typed through the field editor from column 42 of row 7, its time
// column and signs, an item loaded for a change, and SET.
#include <algorithm>
#include <cstring>

#include "frame/frame_state.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/editor.h"
#include "screen/graphics.h"

namespace {

int rows() { return listRows(); }

int lineStart(int line) {
  int start = 0;
  for (int k = 0; k < line && k < kLineLengthsSize; ++k) {
    start += itemText.lineLengths.length[k];
  }
  return start;
}


// A line as the field editor shows it: whole, separators as their glyphs,
// blanks to the line width.
void drawInputLine(int line, int first) {
  const int row = kListFirstRow + line - first;
  if (row < kListFirstRow || row > listLastRow()) {
    return;
  }
  uint8_t cells[kScheduleLineWidth];
  const int start = lineStart(line);
  // Lines past the end of the text get length 0 and are drawn as blanks, which wipes what stood on
  // their rows.
  const int length = line < kLineLengthsSize ? std::min<int>(itemText.lineLengths.length[line], kScheduleLineWidth) : 0;
  for (int k = 0; k < kScheduleLineWidth; ++k) {
    const int at = start + k;
    const uint8_t b = k < length && at < kItemSize ? itemText.itemBuffer.text[at] : 0;
    cells[k] = b == 0 || b == kTextEnd ? ' ' : b;
  }
  drawTextN(kTextColumn * 8, cellBottom(row), cells, kScheduleLineWidth, kWhite, kBlack);
}

void drawMarks() {
  drawInputTimes();
  drawInputSigns();
}

// Draws down to the last row, since a change in one line can shift the breaks of those after it.
// The alarm line comes last because the loop has just blanked the rows below the text.
void redrawFrom(int line, int first) {
  for (int k = std::max(line, first); k < first + rows(); ++k) {
    drawInputLine(k, first);
  }
  if (line <= first) {
    drawMarks();
  }
  if (schedule.alarmSwitch) {
    drawAlarmLine(alarmLineRow());
  }
}

void redrawAll(int first) { redrawFrom(first, first); }

// The editor draws through these callbacks. Scrolling either way redraws the whole shown part from
// the new first line.
void installEditorView() {
  editor.view.redrawFrom = redrawFrom;
  editor.view.scrollUp = redrawAll;
  editor.view.scrollDown = redrawAll;
  editor.view.drawMarks = drawMarks;
}

int textEnd() { return editorTextEnd(&itemText.itemBuffer); }

// The cursor cell and display line of text position p, the text area
// scrolled so that its line is shown.
void placeCursorAt(int p) {
  int line = 0;
  int column = 0;
  placeInLines(&itemText.itemBuffer, &itemText.lineLengths, kScheduleLineWidth, p, &line, &column);
  // Read before the cursor fields change, because the first shown line is computed from them.
  int first = inputFirstShownLine();
  if (line < first) {
    first = line;
  } else if (line >= first + rows()) {
    first = line - rows() + 1;
  }
  schedule.line = line;
  schedule.row = kListFirstRow + line - first;
  schedule.column = kTextColumn + column;
  editor.position = p;
}

}  // namespace

int inputFirstShownLine() { return std::max(0, schedule.line - (schedule.row - kListFirstRow)); }

// Also drops the link to a loaded record, so the next SET stores a new item. Nothing is drawn and
// the view stays; callers see to both.
void clearInput() {
  std::memset(&itemText.itemBuffer, 0, sizeof itemText.itemBuffer);
  std::memset(&itemText.lineLengths, 0, sizeof itemText.lineLengths);
  schedule.start = schedule.end = schedule.alarm = ClockTime{};
  schedule.alarmSwitch = 0;
  schedule.inputMark = 0;
  schedule.editedRecord = -1;
  schedule.editedKey = -1;
  schedule.loadedItem = 0;
  schedule.column = kTextColumn;
  schedule.row = kListFirstRow;
  schedule.line = 0;
  schedule.extent = 0;
  editor.position = 0;
}

bool inputHasText() { return itemText.itemBuffer.text[0] != 0; }
// The start hour alone decides, and hour 0 counts as a time.
bool inputHasTime() { return schedule.start.hour >= 0; }
bool inputPending() { return inputHasText() || inputHasTime(); }

void drawInputTimes() {
  // The times belong to the first text line. When that is scrolled away their three rows are
  // blanked and left empty.
  const bool shown = inputFirstShownLine() == 0;
  for (int row = kListFirstRow; row <= kListFirstRow + 2; ++row) {
    printAt(kTimeColumn, row, "     ", kWhite, kBlack);
  }
  if (!shown) {
    return;
  }
  printTime(kListFirstRow, schedule.start.hour, schedule.start.minute, 1);
  if (schedule.end.hour >= 0) {
    printAt(kTimeColumn + 2, kListFirstRow + 1, "\x9D", kWhite, kBlack);
    printTime(kListFirstRow + 2, schedule.end.hour, schedule.end.minute, 1);
  }
}

// A sign that is off is printed as a blank, so the same call also erases it.
void drawInputSigns() {
  printAt(35, kListFirstRow, schedule.inputMark ? "\x10" : " ", kWhite, kBlack);
  printAt(41, kListFirstRow, schedule.alarmSwitch ? "\x9C" : " ", kWhite, kBlack);
}

void redrawScheduleInput() {
  // The line lengths are remade first, since both the text rows and the alarm line's row are
  // worked out from them.
  splitLines(&itemText.itemBuffer, &itemText.lineLengths, kScheduleLineWidth);
  clearListArea();
  redrawAll(inputFirstShownLine());
}

// A negative character opens the input as it stands. Otherwise only the first byte is set, so the
// input must have been cleared before, or old text would follow the character.
void openInput(int character) {
  if (character >= 0) {
    itemText.itemBuffer.text[0] = static_cast<uint8_t>(character);
    itemText.lineLengths.length[0] = 1;
    schedule.extent = 1;
    schedule.column = kTextColumn + 1;
    editor.position = 1;
  }
  schedule.view = frameState.dataInState != 0 ? kViewInput : kViewSearchKey;
  redrawScheduleInput();
}

int loadItemIntoInput(int position, int asNewItem) {
  if (position < 0 || position >= itemStore.itemCount) {
    return -1;
  }
  const ScheduleKey key = scheduleKeyAt(position);
  // Keys count records from 1, the item reader from 0.
  const int record = keyRecordNumber(key) - 1;
  uint8_t text[kItemSize];
  // Read into a local buffer before the input is cleared, so a failed read leaves the present
  // input intact.
  if (readItem(text, record, kItemSize) != 0) {
    return -1;
  }
  clearInput();
  loadEditorText(&itemText.itemBuffer, text);
  // An end or alarm time is taken over only together with a start time.
  if (keyHasStart(key)) {
    schedule.start = ClockTime{key.startHour, key.startMinute};
    if (keyHasEnd(key)) {
      schedule.end = ClockTime{key.endHour, key.endMinute};
    }
    if (keyHasAlarm(key)) {
      schedule.alarm = ClockTime{key.alarmHour, key.alarmMinute};
      schedule.alarmSwitch = 1;
    }
  }
  schedule.inputMark = key.mark == 1 ? 1 : 0;
  // With -1 here SET inserts a copy; with the record number it updates the item in place.
  schedule.editedRecord = asNewItem ? -1 : record;
  schedule.editedKey = asNewItem ? -1 : position;
  schedule.loadedItem = 1;
  schedule.extent = textEnd();
  splitLines(&itemText.itemBuffer, &itemText.lineLengths, kScheduleLineWidth);
  // Needs the fresh line lengths from the split above.
  placeCursorAt(0);
  return 0;
}

namespace {

ScheduleItem itemUnderInput() {
  ScheduleItem item;
  item.date = schedule.selectedDate;
  item.times.startHour = static_cast<int16_t>(schedule.start.hour);
  item.times.startMinute = static_cast<int16_t>(schedule.start.minute);
  // The end time is passed on only with a start, and the alarm time below only with its switch on;
  // otherwise the item keeps its initial values.
  if (schedule.start.hour >= 0) {
    item.times.endHour = static_cast<int16_t>(schedule.end.hour);
    item.times.endMinute = static_cast<int16_t>(schedule.end.minute);
  }
  item.alarmSwitch = schedule.alarmSwitch;
  if (schedule.alarmSwitch) {
    item.alarmHour = static_cast<int16_t>(schedule.alarm.hour);
    item.alarmMinute = static_cast<int16_t>(schedule.alarm.minute);
  }
  item.mark = schedule.inputMark;
  item.record = static_cast<int16_t>(schedule.editedRecord);
  item.keyIndex = static_cast<int16_t>(schedule.editedKey);
  return item;
}

bool holdsTermSeparator() {
  for (int i = 0; i < kItemSize && itemText.itemBuffer.text[i] != 0; ++i) {
    if (itemText.itemBuffer.text[i] == kTermSeparator) {
      return true;
    }
  }
  return false;
}

// The stored item current on row 7 of its day's list.
void showStored(int position, int updated) {
  const Date date = schedule.selectedDate;
  // An updated item may have come from another date of the week, so the whole panel is redrawn; an
  // insert touches the bars of this date alone.
  if (updated) {
    drawWeekPanel(date, 1);
  } else {
    redrawDayBars(date);
  }
  clearInput();
  // The stored item can shift the entries, so today's position is looked up again; with nothing
  // from today on it becomes the item count.
  schedule.todayPosition = lowerBoundDate(schedule.today);
  if (schedule.todayPosition < 0) {
    schedule.todayPosition = itemStore.itemCount;
  }
  schedule.view = kViewDayList;
  layoutDay(date);
  // The position counts over the whole store, the list from the day's first item: position 14 with
  // a first of 12 is item 2.
  drawListFrom(firstLineOf(position - schedule.dayFirst));
}

}  // namespace

int setScheduleInput() {
  // Text holding a term separator is not stored. A time without text is enough to go on.
  if (holdsTermSeparator() || !inputPending()) {
    return 0;
  }
  const ScheduleItem item = itemUnderInput();
  // The store cleans the text it stores; the input stays as typed when
  // nothing was stored.
  ItemBuffer text = itemText.itemBuffer;
  LineLengths lines = itemText.lineLengths;
  int position = 0;
  const int updated = item.record >= 0 ? 1 : 0;
  const int result = updated ? updateScheduleItem(&text, &lines, item, &position)
                             : insertScheduleItem(&text, &lines, item, &position);
  if (result == 0) {
    showStored(position, updated);
    return 0;
  }
  // The store reports an alarm clash as -2. The answer to the message decides what follows, and
  // may return a mode to change to.
  if (result == -2) {
    return afterAlarmClash(showAlarmClash());
  }
  // Any other failure keeps the input on screen for another try.
  if (schedule.view == kViewInput) {
    redrawScheduleInput();
  }
  return 0;
}

void toggleInputMark() {
  schedule.inputMark = static_cast<int16_t>(schedule.inputMark ? 0 : 1);
  drawInputSigns();
}

void insertCodeAtCursor(uint8_t code) {
  const int p = editor.position;
  // When the insertion is refused, text, cursor and screen stay as they were.
  if (!insertIntoText(&itemText.itemBuffer, p, code, &schedule.extent)) {
    return;
  }
  splitLines(&itemText.itemBuffer, &itemText.lineLengths, kScheduleLineWidth);
  // The cursor goes behind the new code but never past the last buffer position.
  placeCursorAt(std::min(p + 1, kItemSize - 1));
  redrawScheduleInput();
}

// Sets up the shared editor for the current view, runs it on the input and turns the way it ended
// into an event for the caller.
void runScheduleEditor(ScheduleEvent *event) {
  const bool searchKey = schedule.view == kViewSearchKey;
  editor.editKind = searchKey ? kEditSearchLine : kEditScheduleText;
  editor.resultListShown = 0;
  editor.indexPageShown = 0;
  editor.itemCurrent = 0;
  editor.indexMovesAllowed = 1;
  editor.combineAllowed = 0;
  editor.alarmSet = schedule.alarmSwitch;
  installEditorView();
  // Kept because the editor may move its position while it runs.
  const int position = editor.position;
  int endKey = 0;
  int byMouse = 0;
  setTextCursorVisible(1);
  const int extent = editText(&schedule.column, &schedule.row, &schedule.line, schedule.extent, kScheduleLineWidth,
                              &endKey, &byMouse, &itemText.lineLengths, &itemText.itemBuffer);
  setTextCursorVisible(0);
  // A negative extent ends the edit with a character, taken from where the cursor stood at the
  // start. The stored extent and the event's key and choice are not touched.
  if (extent < 0) {
    event->character = itemText.itemBuffer.text[position < kItemSize ? position : 0];
    return;
  }
  schedule.extent = extent;
  event->key = endKey;
  event->byMouse = byMouse;
  event->choice = byMouse ? decodeClick(input.mousePosition) : decodeKey(endKey);
}
