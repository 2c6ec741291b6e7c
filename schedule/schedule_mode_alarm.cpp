// The alarm of the item under input (its switch, the alarm line below the
// text and the entry of its time), the alarm view of the day list and the
// message shown when the alarm time is taken on the date.
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/graphics.h"

namespace {

constexpr int kAlarmColumn = 45;


}  // namespace

int alarmLineRow() {
  int lines = 0;
  int end = 0;
  while (lines < kLineLengthsSize && itemText.lineLengths.length[lines] != 0) {
    end += itemText.lineLengths.length[lines];
    ++lines;
  }
  // Below the row the cursor can reach after the text: one more when the
  // last line is full or ends with a line break, or there is no text.
  int cursorLines = lines;
  if (lines == 0) {
    cursorLines = 1;
  } else {
    const int last = itemText.lineLengths.length[lines - 1];
    const uint8_t byte = itemText.itemBuffer.text[end - 1];
    if (last >= kScheduleLineWidth || byte == kLineBreak) {
      ++cursorLines;
    }
  }
  return kListFirstRow + cursorLines - inputFirstShownLine();
}

void drawAlarmLine(int row) {
  schedule.alarmRow = row;
  if (row > listLastRow() || row < kListFirstRow) {
    if (row > listLastRow()) {
      schedule.alarmRow = listLastRow();
    }
    return;
  }
  printAt(kAlarmColumn, row, "ALARM ", kWhite, kBlack);
  printNumber(kAlarmColumn + 6, row, "%02d", schedule.alarm.hour, kWhite, kBlack);
  printAt(kAlarmColumn + 8, row, ":", kWhite, kBlack);
  printNumber(kAlarmColumn + 9, row, "%02d", schedule.alarm.minute, kWhite, kBlack);
}

void blankAlarmLine() {
  const int row = alarmLineRow();
  if (row >= kListFirstRow && row <= listLastRow()) {
    printAt(kAlarmColumn, row, "           ", kWhite, kBlack);
  }
}

void toggleAlarm() {
  if (schedule.alarmSwitch) {
    blankAlarmLine();
    schedule.alarmSwitch = 0;
    schedule.alarm = ClockTime{};
    drawInputSigns();
    return;
  }
  if (schedule.start.hour < 0 || schedule.start.minute < 0) {
    return;
  }
  schedule.alarmSwitch = 1;
  if (schedule.alarm.hour < 0) {
    schedule.alarm = schedule.start;
  }
  redrawScheduleInput();
}

int editAlarmTime(ScheduleEvent *event) {
  // The line is brought into view first.
  while (alarmLineRow() > listLastRow() && schedule.row > kListFirstRow) {
    --schedule.row;
  }
  redrawScheduleInput();
  const int row = alarmLineRow();
  if (row > listLastRow()) {
    return 0;
  }
  int *values[2] = {&schedule.alarm.hour, &schedule.alarm.minute};
  const int limits[2] = {23, 59};
  int field = 0;
  int typed = 0;  // digits typed into the field: two move on to the minute
  int result = 0;
  for (;;) {
    drawAlarmLine(row);
    showTextCursor(kAlarmColumn + 7 + 3 * field, row);
    *event = readFieldEvent();
    const int key = event->key;
    const int command = event->choice.command;
    if (key >= '0' && key <= '9') {
      // Each field shows its two digits; a digit forms the value with the
      // second one when that is valid, else it stands after a 0.
      const int digit = key - '0';
      const int joined = (*values[field] % 10) * 10 + digit;
      *values[field] = joined <= limits[field] ? joined : digit;
      if (++typed == 2 && field == 0) {
        field = 1;
        typed = 0;
      }
      continue;
    }
    if ((key == kKeyRight || command == kCommandDateTime) && field == 0) {
      field = 1;
      typed = 0;
      continue;
    }
    if (key == kKeyLeft && field == 1) {
      field = 0;
      typed = 0;
      continue;
    }
    if ((key == kKeyLeft && field == 0) || key == kKeyUp) {
      break;
    }
    if (command == kCommandMark) {
      toggleInputMark();
      continue;
    }
    if (key == kKeyEsc || command == kCommandClear || command == kCommandInOut || command == kCommandSet) {
      result = 1;
      break;
    }
    if ((command == kCommandSearch || command == kCommandRandomSearch) && schedule.editedRecord < 0) {
      result = 1;
      break;
    }
    if (event->choice.mode >= 1 && event->choice.mode <= 6 && event->choice.mode != kModeSchedule) {
      result = 1;
      break;
    }
    if (isDateMove(*event)) {
      result = 1;
      break;
    }
  }
  setTextCursorVisible(0);
  drawAlarmLine(row);
  return result;
}

void toggleAlarmView() {
  schedule.alarmView = static_cast<int16_t>(schedule.alarmView ? 0 : 1);
  printAt(36, 6, schedule.alarmView ? "ALARM " : "      ", kWhite, kBlack);
  if (schedule.view == kViewDayList || schedule.view == kViewResults) {
    drawListFrom(schedule.linesAbove);
  }
}

int showAlarmClash() { return showNotFoundBox(3); }

int afterAlarmClash(int result) {
  ScheduleEvent event;
  if (result >= 1 && result <= 7) {
    event.choice.mode = result;
    return dispatchScheduleEvent(event);
  }
  if (result == 0) {
    clearInput();
    redrawScheduleInput();
    return 0;
  }
  if (result >= 32) {
    // The box emptied the input: a new item with the character typed.
    clearInput();
    openInput(result);
  }
  return 0;  // Left or Right: the box gave the input back as it was
}
