// The date dialogs.  The digit rules keep what is typed close to a date that
// can exist: a digit that cannot follow the ones before it starts the field
// anew instead of being refused, so a slip is mended by typing on.
#include "schedule/date_entry.h"

#include <cstdio>
#include <cstring>

#include "frame/frame_state.h"
#include "schedule/dates.h"
#include "screen/graphics.h"

namespace {

constexpr int kPanelLeft = 279;
constexpr int kPanelRight = 545;
constexpr int kDateEntryClearTop = 265;
// Text row 6 ends at y 265, so the date entry's clear also removes the accepted fields on row 6.
// This lower top spares the start of the range on row 7 and takes the typed date on row 9.
constexpr int kEndDateClearTop = 224;
constexpr int kClearBottom = 51;

int room(int form) { return form == kDateFieldYear ? 4 : 2; }


bool centuryPrefix(char first, char second) {
  return (first == '1' && second == '9') || (first == '2' && second == '0');
}

// May `digit` follow `first` as the second digit of a month or day?
bool pairAllowed(const DateField &field, char first, int digit) {
  // Only 10, 11 and 12 have two digits. A leading 0 accepts nothing after it, so typing 0 and then
  // 5 leaves just 5.
  if (field.form == kDateFieldMonth) {
    return first == '1' && digit <= 2;
  }
  switch (first) {
    case '1':
      return true;
    case '2':
      // 29 is refused only for February of a common year, which is why the field must know its
      // year and month.
      return !(digit == 9 && field.month == 2 && isLeapYear(field.year) == 0);
    case '3':
      // A 30-day month leaves 0 as the only digit allowed after 3, a 31-day month 0 and 1.
      return field.month != 2 && digit <= monthLength(field.year, field.month) - 30;
    default:
      return false;
  }
}

// Padding to the full width wipes digits left on screen when the field has become shorter.
void showField(const DateField &field) {
  char shown[8];
  std::snprintf(shown, sizeof shown, "%-*s", room(field.form), field.digits);
  printAt(field.column, field.row, shown, kWhite, kBlack);
  showTextCursor(field.column + field.count, field.row);
}

// Leaves the field's year and month alone; the caller sets them before digits are typed, as the
// day rules read them.
void startField(DateField *field, int form, int column, int row) {
  field->form = static_cast<int16_t>(form);
  field->column = static_cast<int16_t>(column);
  field->row = static_cast<int16_t>(row);
  std::memset(field->digits, 0, sizeof field->digits);
  field->count = 0;
}

void clearPanel(int top) { drawBox(kPanelLeft, kClearBottom, kPanelRight, top, kBlack, 1); }

// The year rule of both dialogs: 1 to 99 are years of this century.
int acceptedYear(int value) { return value >= 1 && value <= 99 ? value + kYearBase : value; }

}  // namespace

// Keeps the longest useful tail of the field and appends the digit. Returns 0 when the field is
// unchanged. For a day, 12 then 1 gives 21; in a 30-day month, 3 then 1 gives 1.
int typeDateDigit(DateField *field, int digit) {
  if (digit < 0 || digit > 9) {
    return 0;
  }
  const char d = static_cast<char>('0' + digit);
  const char *s = field->digits;
  const int count = field->count;
  // The digits kept from the field (from `from` on), then the new one.
  int from = 0;
  if (field->form == kDateFieldYear) {
    if (count == 3 && std::strcmp(s, "190") == 0 && digit == 0) {
      return 0;  // 1900 is outside the range
    }
    // Only 19 and 20 can grow to four digits, so 85 followed by 7 becomes 57.
    if (count == 2 && !centuryPrefix(s[0], s[1])) {
      from = 1;
    } else if (count == 4) {
      // A full year whose last two digits form a century keeps them: 1920 then 3 gives 203.
      // Otherwise just the last digit stays: 1985 then 7 gives 57.
      from = centuryPrefix(s[2], s[3]) ? 2 : 3;
    }
  } else if (count > 0) {
    // A full field joins the new digit to its last one.
    from = pairAllowed(*field, s[count - 1], digit) ? count - 1 : count;
  }
  // Built aside because `s` points into the field's own digits. The zero fill is copied along and
  // ends the string.
  char next[sizeof field->digits] = {};
  int n = 0;
  for (int i = from; i < count; ++i) {
    next[n++] = s[i];
  }
  next[n++] = d;
  std::memcpy(field->digits, next, sizeof next);
  field->count = static_cast<int16_t>(n);
  return 1;
}

// An empty field gives 0, which both dialogs reject like a typed 0.
int dateFieldValue(const DateField &field) {
  int value = 0;
  for (int i = 0; i < field.count; ++i) {
    value = value * 10 + (field.digits[i] - '0');
  }
  return value;
}

// Handles digits itself and returns on a key that ends the field, leaving the typed digits in
// place for the caller to judge. Other keys are ignored.
int readDateField(DateField *field, MenuChoice *choice) {
  showField(*field);
  for (;;) {
    MenuChoice decoded;
    const KeyCode key = nextMenuEvent(&decoded);
    if (key >= '0' && key <= '9') {
      if (typeDateDigit(field, key - '0') != 0) {
        showField(*field);
      }
      continue;
    }
    // DATE TIME does not end a field of three digits: that is a year still being typed, such as
    // 198.
    const bool ends = (decoded.mode >= 1 && decoded.mode <= 7 && decoded.mode != kModeSecret) ||
                      decoded.command == kCommandClear ||
                      (decoded.command == kCommandDateTime && field->count != 3);
    if (ends) {
      if (choice != nullptr) {
        *choice = decoded;
      }
      return key;
    }
  }
}

// Returns 3 for a full date, -1 when modes 1 to 4 were chosen, and otherwise the number of fields
// accepted before the dialog was ended. Accepted fields collect on row 6 while the current one is
// typed on row 7.
int enterDate(DateEntry *entry, MenuChoice *ending) {
  static const char *const kPrompts[3] = {" YEAR", "MONTH", "  DAY"};
  static const int kShownColumn[3] = {47, 54, 59};
  *entry = DateEntry{};
  MenuChoice choice;
  int form = kDateFieldYear;
  DateField field;
  while (form <= kDateFieldDay) {
    printAt(35, 7, kPrompts[form], kWhite, kBlack);
    printAt(42, 7, "     ", kWhite, kBlack);
    startField(&field, form, 42, 7);
    // Gives the day field the month it belongs to, so that typeDateDigit can hold it to that
    // month's length.
    field.year = entry->year;
    field.month = entry->month;
    setTextCursorVisible(1);
    readDateField(&field, &choice);
    if (choice.mode >= 1 && choice.mode <= 4) {
      setTextCursorVisible(0);
      *ending = choice;
      return -1;
    }
    if (choice.mode == kModeLeave) {
      setTextCursorVisible(0);
      *ending = choice;
      // A zero year together with the leave mode tells the caller that the entry was cancelled.
      entry->year = 0;
      return form;
    }
    if (choice.mode == kModeCalendar) {
      setTextCursorVisible(0);
      *ending = choice;
      // A year without a month names no month to show, so it is dropped. With the day still open,
      // year and month stand and 2 is returned.
      if (form == kDateFieldMonth) {
        entry->year = 0;
      }
      return form;
    }
    if (choice.command == kCommandClear) {
      clearPanel(kDateEntryClearTop);
      *entry = DateEntry{};
      form = kDateFieldYear;
      continue;
    }
    // DATE TIME: the field is accepted, unless its value cannot be one.
    int value = dateFieldValue(field);
    if (form == kDateFieldYear) {
      value = acceptedYear(value);
      if (value < kFirstYear) {
        // Starts the same field again, empty, since startField runs on each pass. No upper check
        // is needed for months and days: the digit rules already keep them in range.
        continue;
      }
    }
    if (value == 0) {
      continue;
    }
    char shown[12];
    if (form == kDateFieldYear) {
      entry->year = static_cast<int16_t>(value);
      std::snprintf(shown, sizeof shown, "%4d", value);
    } else if (form == kDateFieldMonth) {
      entry->month = static_cast<int16_t>(value);
      std::snprintf(shown, sizeof shown, "%2d", value);
    } else {
      entry->day = static_cast<int16_t>(value);
      std::snprintf(shown, sizeof shown, "%2d", value);
    }
    printAt(kShownColumn[form], 6, shown, kWhite, kBlack);
    if (form != kDateFieldDay) {
      printAt(kShownColumn[form] + (form == kDateFieldYear ? 5 : 3), 6, "-", kWhite, kBlack);
    }
    ++form;
  }
  setTextCursorVisible(0);
  *ending = choice;
  return 3;
}

// Same field order as enterDate, but modes other than leave are ignored. Returns the number of
// fields once all are accepted, or -1 with an emptied entry on leaving.
int enterEndDate(int form, DateEntry *entry, MenuChoice *ending) {
  static const int kColumnsYearMonth[2] = {38, 45};
  static const int kColumnsYearMonthDay[3] = {36, 43, 48};
  const int *columns = form == kEndDateYearMonth ? kColumnsYearMonth : kColumnsYearMonthDay;
  const int fields = form == kEndDateYearMonth ? 2 : 3;
  *entry = DateEntry{};
  MenuChoice choice;
  DateField field;
  int k = kDateFieldYear;
  // True when the next pass must start an empty field; it stays false after an ignored mode key so
  // the digits survive.
  bool fresh = true;
  while (k < fields) {
    if (fresh) {
      startField(&field, k, columns[k], 9);
      field.year = entry->year;
      field.month = entry->month;
      fresh = false;
    }
    setTextCursorVisible(1);
    readDateField(&field, &choice);
    if (choice.mode == kModeLeave) {
      setTextCursorVisible(0);
      *ending = choice;
      *entry = DateEntry{};
      return -1;
    }
    if (choice.mode != 0) {
      continue;  // the digits stay as typed
    }
    // Set only after the mode checks: from here on the field is accepted, rejected or cleared, and
    // each case needs a new one.
    fresh = true;
    if (choice.command == kCommandClear) {
      clearPanel(kEndDateClearTop);
      *entry = DateEntry{};
      k = kDateFieldYear;
      continue;
    }
    int value = dateFieldValue(field);
    if (k == kDateFieldYear) {
      value = acceptedYear(value);
    }
    if (value == 0 || (k == kDateFieldYear && value < kFirstYear)) {
      printAt(columns[k], 9, k == kDateFieldYear ? "    " : "  ", kWhite, kBlack);
      continue;
    }
    if (k == kDateFieldYear) {
      entry->year = static_cast<int16_t>(value);
    } else if (k == kDateFieldMonth) {
      entry->month = static_cast<int16_t>(value);
    } else {
      entry->day = static_cast<int16_t>(value);
    }
    if (k + 1 < fields) {
      printAt(columns[k] + (k == kDateFieldYear ? 5 : 3), 9, "-", kWhite, kBlack);
    }
    ++k;
  }
  setTextCursorVisible(0);
  *ending = choice;
  return fields;
}
