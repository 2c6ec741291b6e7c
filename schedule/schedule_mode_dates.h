// The date steps the Schedule screen takes: the week around a date, a day
// forward or back within the range, and the key entries of one date.
#pragma once
#include <cstdint>

// INTERIM until the shared date rules land: the date type and the rules the
// mode needs, so the screen can be built first.
struct ScheduleDate {
  int year = 0, month = 0, day = 0;
};
int interimWeekdayOf(const ScheduleDate &date);
int interimMonthLength(int year, int month);
int32_t interimDateKey(const ScheduleDate &date);
ScheduleDate interimToday();
// The date of key entry i.
ScheduleDate interimKeyDate(int position);
// First index and count of the entries of `date`.
void interimFindDateRange(const ScheduleDate &date, int *first, int *count);
int interimLowerBoundDate(const ScheduleDate &date);

// The bounds every step of the selected date stays in.
constexpr int kFirstYear = 1901, kLastYear = 2099;

bool sameDate(const ScheduleDate &a, const ScheduleDate &b);
// One day forward (+1) or back (-1); false (date unchanged) at either end of
// the range.
bool stepDay(ScheduleDate *date, int direction);
// The Sunday of the week of `date`; it may lie before 1901 only for the
// first week, whose Sunday is then 30 December 1900.
ScheduleDate sundayOf(const ScheduleDate &date);
// Day `weekday` (0 Sunday) of the week that holds `date`; false when it
// lies outside the range.
bool dayOfWeek(const ScheduleDate &date, int weekday, ScheduleDate *result);
bool inRange(const ScheduleDate &date);
