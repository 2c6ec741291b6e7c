// Schedule items and highlighted days as iCalendar (RFC 5545) VEVENTs, built
// and parsed with libical.
//
//   schedule item            VEVENT
//   the text's first line    SUMMARY
//   its further lines        DESCRIPTION
//   date and start time      DTSTART (floating local time, or in --tz with its VTIMEZONE)
//   end time                 DTEND (the next day when it is earlier than the start)
//   no start time            an all-day event (DTSTART;VALUE=DATE, DTEND the next day)
//   the alarm                VALARM ACTION:DISPLAY, TRIGGER relative to DTSTART
//   the mark                 CATEGORIES:Marked
//   a highlighted day        an all-day VEVENT, CATEGORIES:Highlighted day
//
// DTSTAMP is the start of the item's day in UTC: the organizer keeps no time
// of change, and an unchanged item must give an unchanged file.
//
// Reading takes what calendar clients write: times in UTC or in any zone
// (turned into the local time of --tz, else of the machine), DURATION for
// DTEND, alarms before or after the start or at a fixed time, as long as
// they fall on the item's day.  A recurring event gives its first
// occurrence, and the RRULE is counted as a property without a home.
#pragma once
#include <string>
#include <vector>

#include "formats/organizer_data.h"

struct CalendarOptions {
  // An Olson zone name ("Europe/Berlin"): times are written in it with its
  // VTIMEZONE, and times read from elsewhere are put into it.  Empty:
  // floating local times out, the machine's zone for times read.
  std::string timeZone;
};

// false when the zone is not known to the machine.
bool knownTimeZone(const std::string &zone);

// One VCALENDAR holding the items' (or the days') VEVENTs, each with its UID.
std::string writeCalendar(const OrganizerData &data, const CalendarOptions &options);
// The same for a single item or day, for one file each in a vdir.
std::string writeCalendarEvent(const OrganizerData &data, size_t index, const std::string &uid,
                               const CalendarOptions &options);

// The events of a file.  Events with the highlight category are days for
// the calendar, the others schedule items; `mode` says which of the two the
// caller stores (the others are counted as rejected with the reason).
struct CalendarRead {
  std::vector<ScheduleEntry> schedule;
  std::vector<Date> highlights;
};
CalendarRead readCalendar(const std::string &input, int mode, const CalendarOptions &options,
                          ImportReport *report);
