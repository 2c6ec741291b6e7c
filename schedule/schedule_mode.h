// The Schedule mode: the week of the selected date in the left panel with a
// time bar per day, the date and its items in the right panel, which is also
// where a new item is typed (IN) or a search key (OUT).
#pragma once
#include <cstdint>

#include "schedule/schedule_items.h"

// Runs the mode until another mode is chosen; returns that ModeId (7 to
// leave the program).
int runScheduleMode();

// The date the mode shows at its next start (the Calendar hands on the day
// selected there).
void setScheduleDate(const Date &date);

// "4 PRINT" of the Schedule (with its item picker) or the Calendar (with its
// month picker): these pickers show the prompt in pickTexts, which says PRINT
// while the menu runs.
void printWithDatedPickers(int mode, int (*pickItem)(int *position), int (*pickMonth)(int *year, int *month));

// The screen operations the Calendar and the alarms share.
// The left panel for the week of `date`; the selection bar on its day when asked.
void drawWeekPanel(const Date &date, int showSelection);
// Row 6 of the right panel: the date with its weekday.
void drawDayHeader(const Date &date);
// The items of `date` from row 7 and their bars in the week panel; the
// number of items of the date.
int drawDayList(const Date &date);
// One item's bar in the day row of `date` (nothing when the date is not in
// the week shown).
void drawItemBar(const ScheduleKey &key, const Date &date);
// One item's rows of the day list from `firstRow`; the next free row.
int drawItemLines(const ScheduleKey &key, int firstRow);
