// The time column of the item under input (and of the search key): four
// two-digit fields, start hour and minute on row 7, end hour and minute on
// row 9, typed digit by digit with the cursor moved between them.
#include <cstring>

#include "frame/frame_state.h"
#include "frame/settings.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/editor.h"
#include "screen/graphics.h"

namespace {

struct Field {
  int column, row;
  int limit;  // the highest value
};
constexpr Field kFields[4] = {{36, 7, 23}, {39, 7, 59}, {36, 9, 23}, {39, 9, 59}};

int *valueOf(int field) {
  switch (field) {
    case 0: return &schedule.start.hour;
    case 1: return &schedule.start.minute;
    case 2: return &schedule.end.hour;
    default: return &schedule.end.minute;
  }
}

bool filled(int field) { return *valueOf(field) >= 0; }

// A field may be entered only when every field before it holds a value.
bool reachable(int field) {
  for (int k = 0; k < field; ++k) {
    if (!filled(k)) {
      return false;
    }
  }
  return field < 4;
}

void drawField(int field, int digits) {
  const Field &f = kFields[field];
  const int value = *valueOf(field);
  if (value < 0 || digits == 0) {
    printAt(f.column, f.row, "  ", kWhite, kBlack);
  } else if (digits == 1) {
    printNumber(f.column, f.row, "%d ", value, kWhite, kBlack);
  } else {
    printNumber(f.column, f.row, "%02d", value, kWhite, kBlack);
  }
  if (field == 0 || field == 2) {
    printAt(f.column + 2, f.row, value >= 0 ? ":" : " ", kWhite, kBlack);
  }
}

void enterField(int field, int *digits) {
  *digits = filled(field) ? 2 : 0;
  if (field >= 2) {
    printAt(kTimeColumn + 2, 8, "\x9D", kWhite, kBlack);
  }
  drawField(field, *digits);
  showTextCursor(kFields[field].column + (*digits == 0 ? 0 : 1), kFields[field].row);
}

// Clears `field` and every field after it; the alarm goes with the start.
void clearFrom(int field) {
  for (int k = field; k < 4; ++k) {
    *valueOf(k) = -1;
    drawField(k, 0);
  }
  if (field <= 2) {
    printAt(kTimeColumn + 2, 8, " ", kWhite, kBlack);
  }
  if (field == 0 && schedule.alarmSwitch) {
    toggleAlarm();
  }
}

// The rule of the two digits: a digit after another forms the value with it
// when that is valid, else the field becomes 0 and the new digit.
void typeDigit(int field, int *digits, int digit) {
  int *value = valueOf(field);
  if (*digits == 0) {
    *value = digit;
    *digits = 1;
    return;
  }
  const int before = *digits == 1 ? *value : *value % 10;
  const int joined = before * 10 + digit;
  *value = joined <= kFields[field].limit ? joined : digit;
  *digits = 2;
}

// When the entry ends: an hour without minute gets 0, a lone minute goes.
void completeTimes() {
  for (int hour = 0; hour <= 2; hour += 2) {
    if (filled(hour) && !filled(hour + 1)) {
      *valueOf(hour + 1) = 0;
    } else if (!filled(hour) && filled(hour + 1)) {
      *valueOf(hour + 1) = -1;
    }
  }
  if (!filled(0)) {
    schedule.end = ClockTime{};
  }
}

}  // namespace

ScheduleEvent readFieldEvent() {
  ScheduleEvent event;
  event.key = nextMenuEvent(&event.choice);
  event.byMouse = event.key == 0 ? 1 : 0;
  return event;
}

bool isDateMove(const ScheduleEvent &event) {
  if (event.choice.scroll >= 1 && event.choice.scroll <= 4) {
    return true;
  }
  return event.byMouse && event.choice.mode == 0 && event.choice.command == 0 && event.choice.scroll == 0 &&
         weekdayAt(input.mousePosition) >= 0;
}

int timeEntryField() {
  if (filled(2)) {
    return 3;
  }
  return filled(0) ? 1 : 0;
}

int takeTypedHour() {
  const uint8_t *text = itemText.itemBuffer.text;
  const auto digit = [](uint8_t b) { return b >= '0' && b <= '9'; };
  int hour = -1;
  if (digit(text[0]) && text[1] == 0) {
    hour = text[0] - '0';
  } else if (digit(text[0]) && digit(text[1]) && text[2] == 0) {
    hour = (text[0] - '0') * 10 + (text[1] - '0');
  }
  if (hour < 0 || hour > 23) {
    return 0;
  }
  // Only the text goes: an item loaded for a change stays that item.
  std::memset(&itemText.itemBuffer, 0, sizeof itemText.itemBuffer);
  std::memset(&itemText.lineLengths, 0, sizeof itemText.lineLengths);
  schedule.column = kTextColumn;
  schedule.row = kListFirstRow;
  schedule.line = 0;
  schedule.extent = 0;
  editor.position = 0;
  schedule.start.hour = hour;
  redrawScheduleInput();
  return 1;
}

int runTimeEntry(int field, ScheduleEvent *event) {
  if (schedule.alarmView) {
    toggleAlarmView();
  }
  int digits = 0;
  enterField(field, &digits);
  int result = 0;
  for (;;) {
    *event = readFieldEvent();
    const int key = event->key;
    const int command = event->choice.command;
    if (key >= '0' && key <= '9') {
      typeDigit(field, &digits, key - '0');
      drawField(field, digits);
      if (field == 1 && digits == 2) {
        field = 2;
        enterField(field, &digits);
      } else {
        showTextCursor(kFields[field].column + 1, kFields[field].row);
      }
      continue;
    }
    if (key == kKeyRight) {
      if (reachable(field + 1)) {
        ++field;
        enterField(field, &digits);
        continue;
      }
      break;
    }
    if (key == kKeyLeft) {
      if (field > 0) {
        --field;
        enterField(field, &digits);
      }
      continue;
    }
    if (key == kKeyUp && field >= 2) {
      field -= 2;
      enterField(field, &digits);
      continue;
    }
    if (key == kKeyDown && field < 2 && reachable(field + 2)) {
      field += 2;
      enterField(field, &digits);
      continue;
    }
    if (key == kKeyDel) {
      clearFrom(field);
      digits = 0;
      enterField(field, &digits);
      continue;
    }
    if (command == kCommandDateTime) {
      if ((field == 0 || field == 2) && filled(field)) {
        drawField(field, 2);
        ++field;
        enterField(field, &digits);
      }
      continue;
    }
    if (key == kKeyEnter || key == kKeyEsc) {
      break;
    }
    if (command == kCommandSet || command == kCommandNext || command == kCommandInOut || command == kCommandSearch ||
        command == kCommandRandomSearch) {
      result = 1;
      break;
    }
    if (command == kCommandAlarm) {
      if (filled(0) && filled(1)) {
        result = 1;
        break;
      }
      continue;
    }
    if (command == kCommandClear || event->choice.mode != 0 || isDateMove(*event)) {
      clearFrom(0);
      result = 1;
      break;
    }
  }
  setTextCursorVisible(0);
  completeTimes();
  drawInputTimes();
  return result;
}
