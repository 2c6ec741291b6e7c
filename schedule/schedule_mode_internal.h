// The Schedule mode's own state and the pieces its files share; nothing
// outside schedule/ includes this.
#pragma once
#include <cstdint>

#include "schedule/schedule_mode.h"
#include "screen/input.h"
#include "store/items.h"

constexpr int kListFirstRow = 7;
constexpr int kMaxListRows = 20;
constexpr int kTimeColumn = 36, kTextColumn = 42;

// What the right panel shows.
enum ScheduleView : int16_t {
  kViewDayList = 0,    // the items of the selected date (none typed)
  kViewSearchKey = 1,  // OUT: a search key being typed
  kViewInput = 2,      // IN: an item being typed or changed
  kViewResults = 3,    // OUT: the hits of a search on the selected date
};

// A time of the item under input: -1 for none.
struct ClockTime {
  int hour = -1, minute = -1;
};

// The lines of the list in the right panel: the day's items, or a search's
// hits of one date.  Every item gives itemRows[] lines, one after another.
struct ListLayout {
  int16_t key[kScheduleItemLimit] = {};       // key index of each item
  uint8_t itemRows[kScheduleItemLimit] = {};  // lines of each item (1 .. 14)
  int count = 0;
  int totalLines = 0;
};

// One row of the list area: which item (its place in the layout) and which
// of its lines, from 1; line 0 is a blank row.
struct LineSlot {
  int16_t item = 0;
  int16_t line = 0;
};

struct ScheduleModeState {
  Date selectedDate;
  Date today;
  Date weekShown;  // a date of the week the panel shows
  int dayFirst = 0, dayCount = 0;
  int currentItem = -1;    // key index of the item on row 7, -1 none
  int todayPosition = 0;   // first entry dated today or later (N when none)
  LineSlot lineMap[kMaxListRows] = {};
  int linesAbove = 0;      // lines of the list above row 7
  int16_t view = kViewDayList;
  int16_t alarmView = 0;

  // The item under input.
  ClockTime start, end, alarm;
  int16_t alarmSwitch = 0;
  int16_t inputMark = 0;
  int editedRecord = -1;   // record index of the item being changed, -1 new
  int editedKey = -1;      // and its key index
  int16_t loadedItem = 0;  // loaded by EDIT, COPY or DATE CHANGE
  int alarmRow = 0;        // the text row of the alarm line
  // The field editor's cursor between calls.
  int column = kTextColumn, row = kListFirstRow, line = 0, extent = 0;

  // The highlighted days of the two months around the selected date.
  int highlightYear[2] = {}, highlightMonth[2] = {};
  uint32_t highlightBits[2] = {};  // bit d - 1 for day d

  int16_t saveFailed = 0;
};
extern ScheduleModeState schedule;
extern ListLayout listLayout;
void resetScheduleMode();

// The date kept between visits of the mode, once it has run.
extern Date keptScheduleDate;
extern bool scheduleDateKept;

// Day `weekday` (0 Sunday) of the week of `date`; false when it lies
// outside the range.
inline bool dayOfWeek(const Date &date, int weekday, Date *result) {
  Date day = date;
  if (stepToWeekday(&day, weekday) != 0) {
    return false;
  }
  *result = day;
  return true;
}

// --- geometry and small drawing (schedule_mode_draw.cpp) --------------------
int listLastRow();          // dataLines + 5
int listRows();             // dataLines - 1
int timeFrame();            // the setting, 1 .. 4
void clearListArea();       // rows 7 to the last list row, x 280 to 545
// The texts of drawDayHeader on row 6, over what is there, the rest of the
// panel untouched.
void drawDayHeaderText(const Date &date);
void clearListRow(int row);
void printNumber(int column, int row, const char *format, int value, int foreground, int background);
void printTime(int row, int hour, int minute, int twoDigitHour);
bool isHighlighted(const Date &date);
void loadWeekHighlights(const Date &date);
const char *weekdayName(int weekday);
void drawPanelTitle(const char *title);

// --- the week panel (schedule_mode_week.cpp) --------------------------------
// The day row (7 .. 19) of `date` in the week the panel shows, 0 when it is
// not in that week.
int dayRowOf(const Date &date);
// One day row again, with or without the selection bar, and its bars.
void drawDayRow(const Date &day, int row, int selected);
// The bar row of `date` cleared and its items' bars drawn again.
void redrawDayBars(const Date &date);

// --- the list (schedule_mode_list.cpp) --------------------------------------
// The lines of each item in listLayout.key (its count set) and their total.
void measureLayout();
void layoutDay(const Date &date);
// The layout's lines from line `top` on row 7, the line map filled;
// currentItem := the item on row 7.
void drawListFrom(int top);
// The first line of layout item k.
int firstLineOf(int item);
void scrollList(int scroll);

// --- moving the date (schedule_mode_date.cpp) -------------------------------
// The selected date becomes `date`: week panel, highlights, header, day list.
void selectDate(const Date &date);
// Only the week panel follows (its two day rows, or the whole week).
void moveSelection(const Date &date);
// Scroll choices 1 .. 4 and clicks in the week panel; 1 when it moved.
int moveDateByScroll(int scroll);
int moveDateByClick(ScreenPoint point);
// The weekday row (0 Sunday) a click in the week panel hits, -1 none.
int weekdayAt(ScreenPoint point);

// The date entry for the selected date: a ModeId when the entry chose a
// mode, else 0; *dateGiven 1 when the selected date was set from it.
int enterSelectedDate(int *dateGiven);
void showSchedule();  // week panel, header and day list for the selected date
void drawScheduleFrame();

// --- one input event ----------------------------------------------------------
struct ScheduleEvent {
  KeyCode key = 0;
  MenuChoice choice;
  int byMouse = 0;
  int character = -1;  // a typed character to act on
};
// What a handler returns: 0 the mode goes on, else the ModeId that runs next.
int dispatchScheduleEvent(const ScheduleEvent &event);
// An event for the time and alarm fields: from the event reader, F9 paging
// the bar.
ScheduleEvent readFieldEvent();
// A move of the date by a key or a weekday click, which ends the entries of
// times.
bool isDateMove(const ScheduleEvent &event);

// --- the item under input (schedule_mode_input.cpp) ---------------------------
void clearInput();             // text, times, alarm, mark, edited record
int inputFirstShownLine();     // the text line on row 7
bool inputHasText();
bool inputHasTime();
bool inputPending();           // text or a start time
// The input (or the search key) in the right panel, the editor on it.
void openInput(int character);  // -1: as it stands
void redrawScheduleInput();
void drawInputTimes();
void drawInputSigns();
// Key entry `position` into the input: as itself (edit) or as a new item.
int loadItemIntoInput(int position, int asNewItem);

// --- the secret area (schedule_mode_transfer.cpp) ---------------------------
// "7 DATA ITEM TO SECRET AREA" or, inside it, "7 DATA ITEM TO OPEN AREA" for
// the current item; the mode goes on with the item's date where it is now.
void transferScheduleItem(int toOpenArea);
// SET: 0, or the ModeId chosen while its message was shown.
int setScheduleInput();
void toggleInputMark();
void runScheduleEditor(ScheduleEvent *event);
void insertCodeAtCursor(uint8_t code);

// --- the time column (schedule_mode_time.cpp) ---------------------------------
// The time entry from `field` (0 start hour, 1 start minute, 2 end hour,
// 3 end minute); the event that ended it when the mode must obey it, with
// 1, or 0 when it went back to the text.
int runTimeEntry(int field, ScheduleEvent *event);
// The field Left from the text goes to: the last one set.
int timeEntryField();
// A typed hour (one or two digits) taken as the start hour; 1 when taken.
int takeTypedHour();

// --- alarms (schedule_mode_alarm.cpp) -----------------------------------------
void toggleAlarm();
int alarmLineRow();
void drawAlarmLine(int row);
void blankAlarmLine();
int editAlarmTime(ScheduleEvent *event);
void toggleAlarmView();
// The clash message; the key that closed it (as showNotFoundBox).
int showAlarmClash();
// What that key asks of the mode: 0, or the ModeId that runs next.
int afterAlarmClash(int result);

// --- the search (schedule_mode_search.cpp) ------------------------------------
int runScheduleSearch(int kind);
void moveInScheduleResults(int scroll);
void closeScheduleResults();  // the indicator off; the caller draws the day list

// --- the FUNCTION menu (schedule_mode_function.cpp) ---------------------------
int runScheduleFunction();
// "3 DATA COMMUNICATION" (schedule_mode_comm.cpp): 0 when the mode goes on,
// kModeSchedule when it is left (files saved) for the exchange the main loop
// runs.
int runScheduleDataCommunication();

// --- the mode (schedule_mode.cpp) ---------------------------------------------
// Leaves the IN state (IN/OUT or Esc).
void leaveInState();
void enterInState();
// The mode's data set and calendar file closed and opened again under the
// base name FILE CHANGE gave.
void reopenScheduleFiles();
