// PRINT ("4 PRINT" of the DATA COMMUNICATION menu): items of the current
// mode as plain text lines on the printer.  Every line is an indent, the
// line's characters in the printer's character set and CR LF; there are no
// pages and no form feeds.  The jobs below print from the open data set (the
// card modes and the Schedule) or from the calendar file; the screens that
// choose what to print are in print_menu.cpp.
#pragma once
#include <cstdint>

#include "schedule/dates.h"

struct PrintHooks {
  // Esc: asked while the printer is not ready, after every failed write and
  // after every line, date or month.
  bool (*cancelRequested)() = nullptr;
  // The job has begun ("PRESS ESC KEY TO CANCEL").
  void (*jobStarted)() = nullptr;
  // The job ended in failure and not by Esc: the printer command failed or
  // the target stopped taking bytes for good ("PRINT ERROR !!").
  void (*jobFailed)() = nullptr;
};
extern PrintHooks printHooks;

// The message box printing shows when a job fails (frame/messages.h).
constexpr int kPrintErrorBox = 10;  // "PRINT ERROR !!"

// What the job keeps from line to line.
struct PrintJobState {
  int lastFirstByte = 0;  // of the last card printed (letter headings)
  int lineCount = 0;      // lines printed, from 0 again after 57
  Date lastDate = {0, 0, 0};  // of the last schedule item printed
  int lastYear = 0;        // of the last year heading of the calendar
  bool cancelled = false;  // Esc was pressed
  bool failed = false;     // the printer lost or refused the job for good
};
extern PrintJobState printJob;
void resetPrint();

// The character a byte of the organizer's set prints as (code page 437).
uint8_t printCharacter(uint8_t byte);

// The items at `positions` (count of them, in that order), or every item
// when positions is null, of TELEPHONE or BUSINESS CARD (with or without
// the field titles) or of MEMO.  0, or -1 when the job was cancelled.
int printCardItems(int mode, const int *positions, int count, int withTitles);
// One schedule item (key index), or every item of the dates from start to
// end (clipped to the stored dates; -1 when the start is after the end).
int printScheduleItem(int position);
int printScheduleRange(const Date &start, const Date &end);
// One month of the calendar, or the months from the start month to the end
// month side by side (-1 when the start month is not before the end month).
int printMonth(int year, int month);
int printMonthRange(int startYear, int startMonth, int endYear, int endMonth);

// What only the mode can show for the PRINT menu: its lists to pick from and
// the range of dates.  A null hook leaves that choice doing nothing.
struct PrintPickers {
  // Card modes: the selection list over the index with this prompt and
  // selection glyph; 1 with the positions (ascending, at most `limit`).
  int (*selectItems)(const char *prompt, int glyph, int *positions, int *count, int limit) = nullptr;
  // SCHEDULE: the item to print, 1 with its key index.
  int (*pickScheduleItem)(int *position) = nullptr;
  // CALENDAR: the month to print, 1 with year and month.
  int (*pickMonth)(int *year, int *month) = nullptr;
  // SCHEDULE and CALENDAR: START and END under this title; 1 when given.
  int (*readDateRange)(const char *title, int withDay, Date *start, Date *end) = nullptr;
  // The card driver's data panel is shown (the title goes over its labels).
  int dataPanelShown = 0;
};

// "4 PRINT" of the DATA COMMUNICATION menu for the mode in use (ModeId 1 to
// 5); the mode redraws its screen afterwards.  0, or -1 when nothing was
// printed.
int printMenu(int mode, const PrintPickers &pickers);
