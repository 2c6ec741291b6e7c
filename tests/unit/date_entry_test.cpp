// The digit rules of a date field as a table, and the two date dialogs
// driven by keys and clicks as a user types them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_script.h"
#include "frame/frame_state.h"
#include "frame/settings.h"
#include "platform/mouse.h"
#include "schedule/date_entry.h"
#include "screen/input.h"

namespace {

using editor_script::cells;
using editor_script::feed;
using editor_script::script;

struct DigitCase {
  const char *what;
  int form;
  int year, month;  // typed before, for the day rules
  const char *typed;
  const char *field;
};

TEST(DateFieldDigits, EachDigitExtendsOrRestartsTheField) {
  // A digit that can't extend the field restarts it with as much of the old text as still makes
  // sense. In 20195 the full field 2019 ends in 19, so 195 remains, a year still to be completed;
  // in 19952 the ending 95 can't begin a year, so only 5 and 2 remain. For a day, 25 then 9 would
  // leave 59, which is no day, so the 9 stands alone.
  const DigitCase cases[] = {
      {"a year of four digits", kDateFieldYear, 0, 0, "1995", "1995"},
      {"years 2000 to 2099", kDateFieldYear, 0, 0, "2099", "2099"},
      {"a third digit only after 19 or 20", kDateFieldYear, 0, 0, "915", "15"},
      {"1900 cannot be typed", kDateFieldYear, 0, 0, "1900", "190"},
      {"1900 then 5", kDateFieldYear, 0, 0, "19005", "1905"},
      {"full: after 19 the last two and the new one", kDateFieldYear, 0, 0, "20195", "195"},
      {"full: otherwise the last one and the new one", kDateFieldYear, 0, 0, "19952", "52"},
      {"two digits stand", kDateFieldYear, 0, 0, "91", "91"},
      {"month 1 then 2", kDateFieldMonth, 0, 0, "12", "12"},
      {"month 1 then 3 restarts", kDateFieldMonth, 0, 0, "13", "3"},
      {"month after another first digit", kDateFieldMonth, 0, 0, "45", "5"},
      {"month full 11 then 2", kDateFieldMonth, 0, 0, "112", "12"},
      {"month full 12 then 1", kDateFieldMonth, 0, 0, "121", "1"},
      {"day after 1 anything", kDateFieldDay, 1995, 4, "19", "19"},
      {"day 31 in April restarts", kDateFieldDay, 1995, 4, "31", "1"},
      {"day 30 in April", kDateFieldDay, 1995, 4, "30", "30"},
      {"day 31 in May", kDateFieldDay, 1995, 5, "31", "31"},
      {"no 3x in February", kDateFieldDay, 2000, 2, "30", "0"},
      {"29 February of a leap year", kDateFieldDay, 2000, 2, "29", "29"},
      {"29 February of a common year", kDateFieldDay, 2001, 2, "29", "9"},
      {"28 February of a common year", kDateFieldDay, 2001, 2, "28", "28"},
      {"after 0 the digit stands alone", kDateFieldDay, 1995, 5, "05", "5"},
      {"full 12 then 5", kDateFieldDay, 1995, 5, "125", "25"},
      {"full 25 then 9 in February", kDateFieldDay, 2001, 2, "259", "9"},
  };
  for (const DigitCase &c : cases) {
    // A new field for each case, so that no digits carry over. The year and month go in before the
    // typing because the day rules consult them at every digit.
    DateField field;
    field.form = static_cast<int16_t>(c.form);
    field.year = static_cast<int16_t>(c.year);
    field.month = static_cast<int16_t>(c.month);
    for (const char *p = c.typed; *p != '\0'; ++p) {
      typeDateDigit(&field, *p - '0');
    }
    EXPECT_STREQ(field.digits, c.field) << c.what;
    // The count has to agree with the text after a restart as well, when the field becomes
    // shorter.
    EXPECT_EQ(field.count, static_cast<int>(std::string(c.field).size())) << c.what;
  }
}

class DateEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor_script::bringUpEditingScreen();
    frameState.currentMode = kModeSchedule;
  }
  void TearDown() override { hostInstall(nullptr); }
};

// The result is 3 for a whole date. When Esc or CALENDAR ends the entry it is the number of fields
// accepted by then, and -1 means that another mode was chosen.
struct EntryCase {
  const char *what;
  std::vector<std::string> keys;  // on bar page 2: F5 DATE TIME, F1 CLEAR
  int result;
  int year, month, day;
  int endingMode;
  const char *row6;  // cells 47 to 60 afterwards
};

TEST_F(DateEntryTest, EnterDateAcceptsTheFieldsAsTheRulesSay) {
  // After Esc or CALENDAR in the month field the entry stays zero although the row still shows the
  // accepted year; in the day field CALENDAR hands back year and month. Another mode returns -1
  // but does leave the year in the entry. The refused 190 stays in its field, so the next 1
  // completes 1901. In the Enter case 29 becomes 9, because 2001 is a common year. In the SECRET
  // case the third F9 brings page 2 back, where F5 accepts again.
  const EntryCase cases[] = {
      {"a whole date", {"1995", "<F5>", "5", "<F5>", "1", "<F5>"}, 3, 1995, 5, 1, 0, "1995 -  5 -  1"},
      {"a two-digit year", {"91", "<F5>", "12", "<F5>", "24", "<F5>"}, 3, 1991, 12, 24, 0, "1991 - 12 - 24"},
      {"0 is asked again", {"0", "<F5>", "2000", "<F5>", "0", "<F5>", "2", "<F5>", "29", "<F5>"}, 3, 2000, 2, 29,
       0, "2000 -  2 - 29"},
      {"three digits are not accepted", {"190", "<F5>", "1", "<F5>", "1", "<F5>", "1", "<F5>"}, 3, 1901, 1, 1, 0,
       "1901 -  1 -  1"},
      {"Enter has no effect", {"2001", "<Enter>", "<F5>", "2", "<F5>", "29", "<F5>"}, 3, 2001, 2, 9, 0,
       "2001 -  2 -  9"},
      {"CLEAR starts again at the year", {"1995", "<F5>", "5", "<F5>", "<F1>", "2000", "<F5>", "1", "<F5>", "1",
       "<F5>"}, 3, 2000, 1, 1, 0, "2000 -  1 -  1"},
      {"Esc keeps the caller's date", {"1995", "<F5>", "<Esc>"}, 1, 0, 0, 0, kModeLeave, "1995 -"},
      // F9 twice turns bar page 2 to page 1: F5 CALENDAR, F6 SECRET, F4 SCHEDULE.
      {"CALENDAR in the year field", {"<F9>", "<F9>", "<F5>"}, 0, 0, 0, 0, kModeCalendar, ""},
      {"CALENDAR in the month field", {"1995", "<F5>", "<F9>", "<F9>", "<F5>"}, 1, 0, 0, 0, kModeCalendar,
       "1995 -"},
      {"CALENDAR in the day field", {"1995", "<F5>", "7", "<F5>", "<F9>", "<F9>", "<F5>"}, 2, 1995, 7, 0,
       kModeCalendar, "1995 -  7 -"},
      {"SECRET has no effect", {"<F9>", "<F9>", "<F6>", "<F9>", "1995", "<F5>", "7", "<F5>", "4", "<F5>"}, 3, 1995,
       7, 4, 0, "1995 -  7 -  4"},
      {"another mode ends it", {"1995", "<F5>", "<F9>", "<F9>", "<F4>"}, -1, 1995, 0, 0, kModeSchedule, "1995 -"},
  };
  for (const EntryCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the row left by the case before would be compared, and the case that expects an
    // empty row would fail.
    clearCellWindow(0, 0, 79, 24, kBlack);
    // Some cases end on another bar page, and F5 means DATE TIME only on page 2.
    input.keyBarPage = 2;
    feed(c.keys);
    // New for each case, so expected zeros show that the entry stored nothing.
    DateEntry entry;
    MenuChoice ending;
    EXPECT_EQ(enterDate(&entry, &ending), c.result);
    EXPECT_EQ(entry.year, c.year);
    EXPECT_EQ(entry.month, c.month);
    EXPECT_EQ(entry.day, c.day);
    EXPECT_EQ(ending.mode, c.endingMode);
    std::string row6 = cells(47, 6, 14);
    // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole string is
    // erased and compares equal to the empty text.
    row6.erase(row6.find_last_not_of(' ') + 1);
    EXPECT_EQ(row6, c.row6);
    EXPECT_EQ(script.overrun, 0) << "the entry wanted more keys";
  }
}

TEST_F(DateEntryTest, ThePromptAndTheFieldStandOnRowSeven) {
  // The first snapshot is taken when the year has been accepted and the month is still empty, the
  // second after one digit of it. Esc then ends the entry.
  feed({"1995", "<F5>", "<snapshot>", "1", "<snapshot>", "<Esc>"});
  DateEntry entry;
  MenuChoice ending;
  enterDate(&entry, &ending);
  ASSERT_EQ(script.snapshots.size(), 2u);
  EXPECT_EQ(editor_script::screenCells(script.snapshots[0], 35, 7, 12), "MONTH");
  // A single digit stands in the right-hand cell of its two, with a blank before it.
  EXPECT_EQ(editor_script::screenCells(script.snapshots[1], 35, 7, 12), "MONTH  1");
}

TEST_F(DateEntryTest, AClickOnAModeIconEndsTheEntryEvenWithoutTheBar) {
  systemSettings.functionKeyDisplay = 0;
  systemSettings.mouseInUse = 1;
  mouseHostSetPresent(true);
  ASSERT_EQ(mouseInit(), 0);
  // Without the bar F5 means nothing; the DATE TIME box still accepts.
  feed({"1995", "<F5>", "@600,136", "@310,320"});
  DateEntry entry;
  MenuChoice ending;
  EXPECT_EQ(enterDate(&entry, &ending), -1);
  EXPECT_EQ(ending.mode, kModeTelephone);
  // F5 does nothing here, so only the first click can have accepted the year. The second click, on
  // the mode icon, then ends the entry and leaves the year in place.
  EXPECT_EQ(entry.year, 1995);
}

// The result is the number of fields in the form, 3 or 2, or -1 when cancelled. Unlike the other
// dialog, Esc gives no count of the fields accepted so far.
struct EndCase {
  const char *what;
  int form;
  std::vector<std::string> keys;
  int result;
  int year, month, day;
  const char *row9;  // cells 36 to 49
};

TEST_F(DateEntryTest, EnterEndDateTakesEitherForm) {
  // A two-digit year is stored as 1995 but stays on the row as typed, 95. In the modes case F1 and
  // F5 are pressed on page 1, where they neither clear nor accept, and the 19 typed before
  // survives the page turns, so 99 completes 1999. The year-month form leaves the day at 0 and
  // starts its row two cells further right.
  const EndCase cases[] = {
      {"year-month-day", kEndDateYearMonthDay, {"1999", "<F5>", "12", "<F5>", "31", "<F5>"}, 3, 1999, 12, 31,
       "1999 - 12 - 31"},
      {"year-month", kEndDateYearMonth, {"95", "<F5>", "3", "<F5>"}, 2, 1995, 3, 0, "  95   - 3"},
      {"Esc cancels", kEndDateYearMonthDay, {"1999", "<F5>", "<Esc>"}, -1, 0, 0, 0, "1999 -"},
      {"modes have no effect", kEndDateYearMonthDay, {"19", "<F9>", "<F9>", "<F1>", "<F5>", "<F9>", "99", "<F5>",
       "6", "<F5>", "30", "<F5>"}, 3, 1999, 6, 30, "1999 - 6  - 30"},
      {"CLEAR starts again", kEndDateYearMonthDay, {"1999", "<F5>", "<F1>", "2000", "<F5>", "1", "<F5>", "1",
       "<F5>"}, 3, 2000, 1, 1, "2000 - 1  - 1"},
      {"0 is asked again", kEndDateYearMonth, {"0", "<F5>", "2001", "<F5>", "0", "<F5>", "2", "<F5>"}, 2, 2001, 2, 0,
       "  2001 - 2"},
  };
  for (const EndCase &c : cases) {
    SCOPED_TRACE(c.what);
    clearCellWindow(0, 0, 79, 24, kBlack);
    // F1 is CLEAR and F5 accepts on page 2 only, so each case has to start there whatever page the
    // last one left.
    input.keyBarPage = 2;
    feed(c.keys);
    DateEntry entry;
    MenuChoice ending;
    EXPECT_EQ(enterEndDate(c.form, &entry, &ending), c.result);
    EXPECT_EQ(entry.year, c.year);
    EXPECT_EQ(entry.month, c.month);
    EXPECT_EQ(entry.day, c.day);
    std::string row9 = cells(36, 9, 14);
    // A row with no text is erased whole here too, through the same wrap of npos + 1 to 0.
    row9.erase(row9.find_last_not_of(' ') + 1);
    EXPECT_EQ(row9, c.row9);
    EXPECT_EQ(script.overrun, 0);
  }
}

}  // namespace
