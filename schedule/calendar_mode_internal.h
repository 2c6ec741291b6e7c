// What the pieces of the Calendar mode share; nothing outside schedule/
// includes this.
#pragma once
#include "schedule/calendar_mode.h"

constexpr int kFirstMonthRow = 6;
constexpr int kSecondMonthRow = 14;
constexpr int kSelectedColour = 4;     // the selected day's box
constexpr int kHighlightColour = 2;    // a highlighted day's box and weekday name

// --- the pair and its selection (calendar_mode_select.cpp) -----------------
Date secondMonth();
// The month (0 first, 1 second) as a date of its day 1.
Date monthOfPair(int which);
// The selected date; false when no day is selected.
bool selectedDate(Date *date);
// Makes the pair start at the month of `date` (November 2099 for December
// 2099), no day selected.
void setPairStart(const Date &date);
// Selects a date of the pair shown (no drawing); false when it is not in it.
bool placeSelection(const Date &date);
void clearSelection();

// Keys of the mode.
void moveSelection(int days);              // Right +1, Left -1, Down +7, Up -7
void pageBy(int months);                   // PgDn +2, PgUp -2
void typeDayDigit(int digit);
void deselect();                           // the CALENDAR key with a day selected
void toggleSelectedHighlight();            // SET in the IN state

// --- drawing (calendar_mode_draw.cpp) ----------------------------------------
void drawCalendarFrame();
void drawCalendarTitleBar();
void clearPairPanel();
// Highlights and marks of the pair read again, both months drawn.
void drawMonthPair();
// One month alone at the first month's place (the month to transmit).
void drawSingleMonth(const Date &month);
// One day again: in colour 4 when selected, 2 when highlighted, else plain.
void redrawDay(int which, int day);
// The pair and its selected day in colour 4.
void drawPairWithSelection();
// The left panel for the week of `date`, without the selection bar, with the
// weekday names in the calendar's colours.
void drawCalendarWeek(const Date &date);
// The weekday name of `date` in the week panel, when it is in the week shown.
void drawWeekdayName(const Date &date);

// --- the FUNCTION menu and the date entry (calendar_mode_function.cpp) --------
// 0 to stay in the mode, else the next ModeId.
int runCalendarFunction();
int runCalendarDateEntry();
// "3 DATA COMMUNICATION" (calendar_mode_comm.cpp): 0 to stay, else the next
// ModeId (5 when the mode is left for the exchange the main loop runs).
int runCalendarDataCommunication();

// --- files and leaving (calendar_mode.cpp) --------------------------------------------------
// The keys of both areas' schedules (read only) and the calendar file.  0,
// or -1 when the schedule of the area in use could not be read (shown).
int openCalendarData();
void closeCalendarData();
// The pair written to its records.
void savePair();
// The selected date handed to the Schedule as its date.
void handScheduleDate();
// The pair saved, the calendar written and closed, the selection kept: the
// next ModeId, or 0 when the mode stays open after a failed write.
int leaveCalendarMode(int next);
