// The two small dialogs in which a date is typed in the right panel: the
// date entry (YEAR, MONTH, DAY on row 7, the accepted parts on row 6) and the
// end date entry of the range deletes (the fields side by side on row 9),
// and the digit field both are made of.
#pragma once
#include <cstdint>

#include "screen/input.h"

enum DateFieldForm : int { kDateFieldYear = 0, kDateFieldMonth = 1, kDateFieldDay = 2 };

// One digit field: what has been typed and where it stands.  For the day
// rules the year and month typed before in the same dialog.
struct DateField {
  int16_t form = kDateFieldYear;
  int16_t column = 0, row = 0;
  int16_t count = 0;    // digits typed, at most 4 (year) or 2
  char digits[5] = {};  // NUL-terminated
  int16_t year = 0, month = 0;
};

// A digit typed into the field, by the rules of its form: a digit that
// cannot extend the field starts it anew from its last digits.  0 when the
// digit was ignored, else 1.
int typeDateDigit(DateField *field, int digit);
int dateFieldValue(const DateField &field);
// Reads keys into the field (digits shown at its cell, the text cursor after
// them) until a choice ends it: a mode choice other than SECRET, CLEAR, or
// DATE TIME when the field may be accepted (not with exactly three digits).
// Enter and every other key have no effect.  Returns the key (0 for a
// click); *choice holds the decoded choice.
int readDateField(DateField *field, MenuChoice *choice);

// The result of a date entry; 0 in a part that was not entered.
struct DateEntry {
  int16_t year = 0, month = 0, day = 0;
};

// YEAR, MONTH, DAY.  Returns the number of fields accepted, or -1 when a
// mode choice 1 to 4 ended it (*ending holds it: the caller switches mode).
// - 3: the date.
// - CALENDAR in the year field: 0 with ending->mode 5 (the Schedule switches
//   to the Calendar); in the month field: 1 with the year 0 (no date); in
//   the day field: 2 (the caller takes day 1).
// - Esc: ending->mode 7 and the year 0: the caller keeps its date.
// A year of 1 to 99 means 1901 to 1999; values 0 and years before 1901 are
// asked again.
int enterDate(DateEntry *entry, MenuChoice *ending);

enum EndDateForm : int { kEndDateYearMonth = 0, kEndDateYearMonthDay = 1 };
// The end of a range on row 9.  2 (year-month) or 3 fields accepted, or -1
// when Esc cancelled it.  Mode choices have no effect; CLEAR starts again.
int enterEndDate(int form, DateEntry *entry, MenuChoice *ending);
