/*
 * Turns schedule items and highlighted days into iCalendar text and back, using libical. Writing
 * builds one VCALENDAR, with a VTIMEZONE if a zone other than UTC is set and an item has a start
 * time, adds a VEVENT for each item and prints the tree. Reading checks and parses the text, then
 * hands the VEVENTs to a CalendarReader, which brings their times to local wall time and either
 * adds an item to the CalendarRead or gives a reason in the ImportReport. Both directions share
 * zoneNamed and the two category names, by which marked items and highlighted days are recognized
 * when they come back.
 */
#include "formats/icalendar.h"

#include <libical/ical.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char *kMarkedCategory = "Marked";
constexpr const char *kHighlightCategory = "Highlighted day";
constexpr const char *kProductId = "-//pqdtool//pqdutil//EN";

// Freeing a component also frees the properties and components added to it. A Component therefore
// owns the root of a tree alone, and a part that has been added must not be freed separately.
struct ComponentFree {
  void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// nullptr stands for no zone, and an unknown name gives it as well. UTC goes through
// icaltimezone_get_utc_timezone so that withZone and newCalendar can recognize it by comparing
// pointers.
icaltimezone *zoneNamed(const std::string &name) {
  if (name.empty()) {
    return nullptr;
  }
  if (name == "UTC" || name == "Etc/UTC") {
    return icaltimezone_get_utc_timezone();
  }
  return icaltimezone_get_builtin_timezone(name.c_str());
}

// TZID as clients write it ("Europe/Berlin"), not under libical's own prefix.
const char *zoneId(icaltimezone *zone) {
  const char *location = icaltimezone_get_location(zone);
  // A zone without a location falls back to its TZID. withZone and newCalendar both take the name
  // from here, so the TZID of a time matches that of the VTIMEZONE.
  return location != nullptr ? location : icaltimezone_get_tzid(zone);
}

icaltimetype dateOnly(const Date &date) {
  // icaltime_null_date sets is_date, which makes libical write a plain DATE without a time.
  icaltimetype t = icaltime_null_date();
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  return t;
}

icaltimetype localTime(const Date &date, int hour, int minute, icaltimezone *zone) {
  icaltimetype t = icaltime_null_time();
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.hour = hour;
  t.minute = minute;
  t.is_date = 0;
  // Attaching the zone leaves hour and minute as they are. Without a zone the time stays floating,
  // the same wall time wherever it is read.
  if (zone != nullptr) {
    t = icaltime_set_timezone(&t, zone);
  }
  return t;
}

// Adds TZID only where the format wants it: a UTC time is written with a Z instead, and floating
// times and plain dates carry no zone. The same property is returned so that the call can stand
// inside icalcomponent_add_property.
icalproperty *withZone(icalproperty *property, const icaltimetype &t, icaltimezone *zone) {
  if (zone != nullptr && zone != icaltimezone_get_utc_timezone() && !t.is_date) {
    icalproperty_add_parameter(property, icalparameter_new_tzid(zoneId(zone)));
  }
  return property;
}

// DTSTAMP, which every VEVENT needs: the start of the item's own day in UTC.
// The organizer keeps no time of change, and a stamp of the export's time
// would make every file of a vdir differ at every export.
icaltimetype stampOf(const Date &date) {
  icaltimetype t = icaltime_null_time();
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  return icaltime_set_timezone(&t, icaltimezone_get_utc_timezone());
}

// The first line of a text and the rest.
void splitSummary(const std::string &utf8, std::string *summary, std::string *description) {
  // "A\nB\nC" gives the summary "A" and the description "B\nC". Without a newline npos makes the
  // whole text the summary. CalendarReader::event joins the two again with a newline.
  const size_t newline = utf8.find('\n');
  *summary = utf8.substr(0, newline);
  *description = newline == std::string::npos ? "" : utf8.substr(newline + 1);
}

// Builds the VEVENT of one schedule item. The caller gets ownership and passes it on by adding the
// event to a calendar.
icalcomponent *scheduleEvent(const ScheduleEntry &entry, const std::string &uid, icaltimezone *zone) {
  icalcomponent *event = icalcomponent_new_vevent();
  icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(event, icalproperty_new_dtstamp(stampOf(entry.date)));
  // Without a start hour the item becomes an all-day event. DTEND is exclusive in iCalendar, so an
  // item of 5 March ends on 6 March.
  if (entry.startHour < 0) {
    icalcomponent_add_property(event, icalproperty_new_dtstart(dateOnly(entry.date)));
    Date next = entry.date;
    icaltimetype end = dateOnly(entry.date);
    if (stepDays(&next, 1) == 0) {
      end = dateOnly(next);
    } else {
      icaltime_adjust(&end, 1, 0, 0, 0);  // 31 December 2099: the day after is outside the organizer's range
    }
    icalcomponent_add_property(event, icalproperty_new_dtend(end));
  } else {
    const icaltimetype start = localTime(entry.date, entry.startHour, entry.startMinute, zone);
    icalcomponent_add_property(event, withZone(icalproperty_new_dtstart(start), start, zone));
    if (entry.endHour >= 0) {
      icaltimetype end = localTime(entry.date, entry.endHour, entry.endMinute, zone);
      // The organizer holds just a time for the end, so an end earlier than the start means the
      // next day: 22:00 to 01:30 compares 90 with 1320 minutes and moves the end by a day. Equal
      // times stay on the same day.
      if (entry.endHour * 60 + entry.endMinute < entry.startHour * 60 + entry.startMinute) {
        icaltime_adjust(&end, 1, 0, 0, 0);  // past midnight: it ends the next day
      }
      icalcomponent_add_property(event, withZone(icalproperty_new_dtend(end), end, zone));
    }
  }
  std::string summary, description;
  splitSummary(fieldToUtf8(entry.text), &summary, &description);
  icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
  if (!description.empty()) {
    icalcomponent_add_property(event, icalproperty_new_description(description.c_str()));
  }
  if (entry.marked) {
    icalcomponent_add_property(event, icalproperty_new_categories(kMarkedCategory));
  }
  if (entry.alarmHour >= 0 && entry.startHour >= 0) {
    icalcomponent *alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    // The trigger is relative to the start, in seconds. A start at 9:00 with an alarm at 8:45
    // gives 525 - 540 = -15 minutes, so -900 seconds; an alarm after the start gives a positive
    // value.
    const int minutes = (entry.alarmHour * 60 + entry.alarmMinute) - (entry.startHour * 60 + entry.startMinute);
    struct icaltriggertype trigger = icaltriggertype_from_int(minutes * 60);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    // A DISPLAY alarm has to have a DESCRIPTION, so an empty summary is replaced by a fixed word.
    icalcomponent_add_property(alarm, icalproperty_new_description(summary.empty() ? "Alarm" : summary.c_str()));
    icalcomponent_add_component(event, alarm);
  }
  return event;
}

icalcomponent *highlightEvent(const Date &date, const std::string &uid) {
  icalcomponent *event = icalcomponent_new_vevent();
  icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(event, icalproperty_new_dtstamp(stampOf(date)));
  icalcomponent_add_property(event, icalproperty_new_dtstart(dateOnly(date)));
  icaltimetype end = dateOnly(date);
  // The exclusive end of a one-day event. icaltime_adjust carries over month and year ends: 31
  // January becomes 1 February.
  icaltime_adjust(&end, 1, 0, 0, 0);
  icalcomponent_add_property(event, icalproperty_new_dtend(end));
  icalcomponent_add_property(event, icalproperty_new_summary(kHighlightCategory));
  // The category, not the summary, is what the reader goes by to tell a highlighted day from a
  // schedule item.
  icalcomponent_add_property(event, icalproperty_new_categories(kHighlightCategory));
  // Transparent events do not make the day count as busy in other calendars.
  icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  return event;
}

// The calendar, with the zone's VTIMEZONE from the first date on (a zone's
// whole history would be most of every file).
icalcomponent *newCalendar(icaltimezone *zone, const Date *firstTimed) {
  icalcomponent *calendar = icalcomponent_new_vcalendar();
  icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar, icalproperty_new_prodid(kProductId));
  // firstTimed is null when no item has a start time. Plain dates refer to no zone, so the
  // VTIMEZONE is left out then.
  if (zone != nullptr && zone != icaltimezone_get_utc_timezone() && firstTimed != nullptr) {
    icalcomponent *vtimezone = icaltimezone_get_component(zone);
    if (vtimezone != nullptr) {
      // The zone's own component belongs to libical and is shared, so the truncation and the new
      // TZID are applied to a copy.
      icalcomponent *copy = icalcomponent_new_clone(vtimezone);
      icaltimetype from = dateOnly(*firstTimed);
      // A day of margin, because local midnight east of Greenwich falls on the day before in UTC.
      // With a first item on 10 March the rules are kept from 9 March, 00:00 UTC.
      icaltime_adjust(&from, -1, 0, 0, 0);
      from.is_date = 0;
      from = icaltime_set_timezone(&from, icaltimezone_get_utc_timezone());
      icaltimezone_truncate_vtimezone(copy, from, icaltime_null_time(), 0);
      icalproperty *tzid = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY);
      if (tzid != nullptr) {
        // Without this the VTIMEZONE would keep libical's prefixed name and the TZID of the events
        // would not refer to it.
        icalproperty_set_tzid(tzid, zoneId(zone));
      }
      icalcomponent_add_component(calendar, copy);
    }
  }
  return calendar;
}

std::string asText(icalcomponent *calendar) {
  // The _r variant returns memory that the caller has to free, hence the copy into a string and
  // the free; free accepts the null of a failed call.
  char *text = icalcomponent_as_ical_string_r(calendar);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

}  // namespace

// Also false for an empty name, which the writing and reading functions accept as no zone.
bool knownTimeZone(const std::string &zone) { return zoneNamed(zone) != nullptr; }

std::string writeCalendar(const OrganizerData &data, const CalendarOptions &options) {
  icaltimezone *zone = zoneNamed(options.timeZone);
  const std::vector<std::string> uids = itemUids(data);
  const Date *firstTimed = nullptr;
  if (data.mode == kScheduleItems) {
    for (const ScheduleEntry &entry : data.schedule) {
      // Looks for the earliest item with a start time, since data.schedule need not be in date
      // order. The pointer leads into data, which stays unchanged while it is used.
      if (entry.startHour >= 0 && (firstTimed == nullptr || dateKey(entry.date) < dateKey(*firstTimed))) {
        firstTimed = &entry.date;
      }
    }
  }
  Component calendar(newCalendar(zone, firstTimed));
  if (data.mode == kScheduleItems) {
    for (size_t i = 0; i < data.schedule.size(); ++i) {
      // uids runs parallel to the items, so the same index serves both. Adding the event hands its
      // ownership to the calendar.
      icalcomponent_add_component(calendar.get(), scheduleEvent(data.schedule[i], uids[i], zone));
    }
  } else {
    for (size_t i = 0; i < data.highlights.size(); ++i) {
      icalcomponent_add_component(calendar.get(), highlightEvent(data.highlights[i], uids[i]));
    }
  }
  return asText(calendar.get());
}

// Writes a calendar holding the one item at index, under the uid the caller gives. index must be
// within data.schedule for the Schedule and within data.highlights otherwise; it is not checked
// here.
std::string writeCalendarEvent(const OrganizerData &data, size_t index, const std::string &uid,
                               const CalendarOptions &options) {
  icaltimezone *zone = zoneNamed(options.timeZone);
  const bool schedule = data.mode == kScheduleItems;
  const bool timed = schedule && data.schedule[index].startHour >= 0;
  Component calendar(newCalendar(zone, timed ? &data.schedule[index].date : nullptr));
  icalcomponent_add_component(calendar.get(), schedule ? scheduleEvent(data.schedule[index], uid, zone)
                                                       : highlightEvent(data.highlights[index], uid));
  return asText(calendar.get());
}

// --- Reading ---------------------------------------------------------------------

namespace {

bool hasCategory(icalcomponent *event, const char *category) {
  for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
    const char *value = icalproperty_get_categories(p);
    if (value == nullptr) {
      continue;
    }
    // One property may hold several, comma-separated.
    std::string list = value;
    size_t at = 0;
    // "Work, Marked" is cut at the comma into "Work" and " Marked", and the blank is trimmed
    // before the comparison, which ignores case. The condition includes list.size() so that an
    // empty last piece is still looked at; after the last piece at is size + 1 and the loop ends.
    while (at <= list.size()) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      std::string one = list.substr(at, comma - at);
      while (!one.empty() && one.front() == ' ') one.erase(0, 1);
      while (!one.empty() && one.back() == ' ') one.pop_back();
      if (strcasecmp(one.c_str(), category) == 0) {
        return true;
      }
      at = comma + 1;
    }
  }
  return false;
}

// Lets countUnsupported report categories that have no counterpart in the organizer. The answer is
// yes or no, so an event adds at most one to the count.
bool otherCategories(icalcomponent *event) {
  for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
    const char *value = icalproperty_get_categories(p);
    if (value != nullptr && strcasecmp(value, kMarkedCategory) != 0 && strcasecmp(value, kHighlightCategory) != 0) {
      return true;
    }
  }
  return false;
}

// A time as the local wall time of the zone the import works in.
icaltimetype toLocal(icaltimetype t, icaltimezone *zone) {
  // A plain date must not be converted, or it could move to the day before or after.
  if (t.is_date || icaltime_is_null_time(t)) {
    return t;
  }
  const icaltimezone *own = icaltime_get_timezone(t);
  if (own == nullptr && !icaltime_is_utc(t)) {
    return t;  // floating: already local
  }
  if (zone != nullptr) {
    // The date can change along with the time: 23:30 UTC on 5 March is 00:30 on 6 March in Berlin.
    // The caller therefore takes date and time from the converted value.
    return icaltime_convert_to_zone(t, zone);
  }
  // The machine's own zone.
  const time_t seconds = icaltime_as_timet_with_zone(t, own != nullptr ? own : icaltimezone_get_utc_timezone());
  struct tm local;
  localtime_r(&seconds, &local);
  // The result has no zone attached, so it counts as floating from here on. struct tm counts years
  // from 1900 and months from 0, hence the two additions.
  icaltimetype out = icaltime_null_time();
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  return out;
}

Date dateOf(const icaltimetype &t) {
  return Date{static_cast<int16_t>(t.year), static_cast<int16_t>(t.month), static_cast<int16_t>(t.day)};
}

// Properties that are not reported as unsupported. Some are read into the item; others, such as
// SEQUENCE or CREATED, are passed over silently because losing them does not change what the
// organizer shows.
const icalproperty_kind kKnownProperties[] = {
    ICAL_UID_PROPERTY,         ICAL_DTSTAMP_PROPERTY,  ICAL_DTSTART_PROPERTY,      ICAL_DTEND_PROPERTY,
    ICAL_DURATION_PROPERTY,    ICAL_SUMMARY_PROPERTY,  ICAL_DESCRIPTION_PROPERTY,  ICAL_CATEGORIES_PROPERTY,
    ICAL_CREATED_PROPERTY,     ICAL_LASTMODIFIED_PROPERTY, ICAL_SEQUENCE_PROPERTY, ICAL_TRANSP_PROPERTY,
};

bool known(icalproperty_kind kind) {
  for (icalproperty_kind k : kKnownProperties) {
    if (k == kind) {
      return true;
    }
  }
  return false;
}

// libical takes "T303000" as 30:30: only a real time of day is one.
bool isTimeOfDay(const icaltimetype &t) {
  // Second 60 is let through because iCalendar allows it for a leap second.
  return t.is_date || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 61);
}

std::string propertyName(icalproperty *p) {
  const char *name = icalproperty_get_property_name(p);
  return name != nullptr ? name : "?";
}

// Reads the events of one import, all for the same mode and zone. The report belongs to the caller
// and has to outlive the reader.
class CalendarReader {
 public:
  CalendarReader(int mode, const CalendarOptions &options, ImportReport *report)
      : mode_(mode), zone_(zoneNamed(options.timeZone)), report_(report) {}

  // Checks one VEVENT and adds it to out, either as a highlight or as a schedule item. Each
  // rejection returns before the push, so a rejected event leaves no partial item behind, just its
  // line in the report. number goes into that line so that events without a summary can be found
  // as well.
  void event(icalcomponent *event, int number, CalendarRead *out) {
    const char *summaryText = icalcomponent_get_summary(event);
    const std::string summary = summaryText != nullptr ? summaryText : "";
    const std::string where = "event " + std::to_string(number) + (summary.empty() ? "" : " (" + summary + ")");
    icalproperty *startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (startProperty == nullptr) {
      report_->rejected.push_back(where + ": no DTSTART");
      return;
    }
    const icaltimetype start = toLocal(icalcomponent_get_dtstart(event), zone_);
    // Checked after the conversion, because that is the date that would be stored. It also has to
    // precede dateOf, which narrows the numbers to 16 bits.
    if (icaltime_is_null_time(start) || !isValidDate(start.year, start.month, start.day)) {
      report_->rejected.push_back(where + ": its date is outside 1901 to 2099 or not a date");
      return;
    }
    if (!isTimeOfDay(start)) {
      report_->rejected.push_back(where + ": its start is not a time of day");
      return;
    }
    // The category decides before the mode does, so an event of the wrong kind is rejected with a
    // hint where it belongs.
    if (hasCategory(event, kHighlightCategory)) {
      if (mode_ != kHighlightedDays) {
        report_->rejected.push_back(where + ": a highlighted day; import it into the calendar");
        return;
      }
      out->highlights.push_back(dateOf(start));
      return;
    }
    if (mode_ != kScheduleItems) {
      report_->rejected.push_back(where + ": a schedule item; import it into the schedule");
      return;
    }
    countUnsupported(event);
    ScheduleEntry entry;
    entry.date = dateOf(start);
    entry.marked = hasCategory(event, kMarkedCategory);
    if (!start.is_date) {
      entry.startHour = start.hour;
      entry.startMinute = start.minute;
      // An end may come as DTEND or as DURATION; icalcomponent_get_dtend works it out from either.
      // Without both, the item simply has no end time.
      const bool hasEnd = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY) != nullptr ||
                          icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY) != nullptr;
      if (hasEnd) {
        const icaltimetype end = toLocal(icalcomponent_get_dtend(event), zone_);
        if (!isTimeOfDay(end)) {
          report_->rejected.push_back(where + ": its end is not a time of day");
          return;
        }
        const int startMinutes = start.hour * 60 + start.minute;
        const int endMinutes = end.hour * 60 + end.minute;
        Date next = entry.date;
        // stepDays fails after the last day of the organizer's range, and then no end counts as
        // being on the next day.
        const bool nextDay = stepDays(&next, 1) == 0 && sameDate(dateOf(end), next);
        // An end is kept only if its time alone tells the day again, as scheduleEvent reads it.
        // From 22:00, an end at 01:30 the next day is kept since 90 < 1320; 23:00 the next day is
        // not, because it would come back as 23:00 on the same day.
        if (sameDate(dateOf(end), entry.date) && endMinutes >= startMinutes) {
          entry.endHour = end.hour;
          entry.endMinute = end.minute;
        } else if (nextDay && endMinutes < startMinutes) {
          entry.endHour = end.hour;  // past midnight
          entry.endMinute = end.minute;
        } else {
          report_->notes.push_back(where + ": it ends on a later day; stored without its end time");
        }
      }
      // Only items with a start time get an alarm; scheduleEvent writes none for the others.
      alarm(event, start, &entry, where);
    }
    std::string text = summary;
    const char *description = icalcomponent_get_description(event);
    if (description != nullptr && *description != 0) {
      // The reverse of splitSummary. Without a summary the description stands alone, with no empty
      // first line.
      text += (text.empty() ? "" : "\n") + std::string(description);
    }
    int changes = 0;
    entry.text = fieldFromUtf8(text, true, &changes);
    // Trailing 0x8F bytes are removed before the length is checked, so they cannot make a text too
    // long.
    while (!entry.text.empty() && static_cast<uint8_t>(entry.text.back()) == 0x8F) {
      entry.text.pop_back();
    }
    // The limit applies to the converted text, not to the UTF-8 it came from, and is the one
    // loadItemText has for an item.
    if (entry.text.size() > 384) {
      report_->rejected.push_back(where + ": its text takes " + std::to_string(entry.text.size()) +
                                  " bytes, more than the 384 of an item");
      return;
    }
    // Added only now, so characters replaced in a rejected text are not counted.
    report_->replacedCharacters += changes;
    out->schedule.push_back(entry);
  }

  // Sets the entry's alarm from a VALARM whose trigger gives a time on the item's own day.
  // Problems here lead to a note, never to a rejection: the item itself is still stored.
  void alarm(icalcomponent *event, const icaltimetype &start, ScheduleEntry *entry, const std::string &where) {
    int alarms = 0;
    for (icalcomponent *valarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); valarm != nullptr;
         valarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
      icalproperty *triggerProperty = icalcomponent_get_first_property(valarm, ICAL_TRIGGER_PROPERTY);
      if (triggerProperty == nullptr) {
        continue;
      }
      if (++alarms > 1) {
        report_->notes.push_back(where + ": the organizer keeps one alarm an item; the others are left out");
        return;
      }
      const struct icaltriggertype trigger = icalproperty_get_trigger(triggerProperty);
      icaltimetype when;
      // An absolute trigger carries its own time. In a relative one that time is null, and the
      // duration is added to the start or, with RELATED=END, to the end.
      if (!icaltime_is_null_time(trigger.time)) {
        when = toLocal(trigger.time, zone_);
      } else {
        icalparameter *related = icalproperty_get_first_parameter(triggerProperty, ICAL_RELATED_PARAMETER);
        when = start;
        if (related != nullptr && icalparameter_get_related(related) == ICAL_RELATED_END) {
          when = toLocal(icalcomponent_get_dtend(event), zone_);
        }
        when = icaltime_add(when, trigger.duration);
      }
      if (!isTimeOfDay(when)) {
        report_->notes.push_back(where + ": its alarm is not a time of day; stored without it");
        continue;
      }
      // The entry has room for the alarm's time but not for its date. A start at 00:10 with a
      // trigger 15 minutes earlier gives 23:55 the day before, which would otherwise be stored as
      // 23:55 on the item's day.
      if (!sameDate(dateOf(when), entry->date)) {
        report_->notes.push_back(where + ": its alarm is not on the item's day; stored without it");
        continue;
      }
      entry->alarmHour = when.hour;
      entry->alarmMinute = when.minute;
    }
  }

  // Counts by name the properties the import leaves out, added up over all the schedule items
  // read.
  void countUnsupported(icalcomponent *event) {
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
      const icalproperty_kind kind = icalproperty_isa(p);
      if (known(kind)) {
        continue;
      }
      ++report_->unsupported[propertyName(p)];
    }
    // Has to stay behind the loop: a component keeps a single cursor for its properties, and
    // otherCategories starts it anew.
    if (otherCategories(event)) {
      ++report_->unsupported["CATEGORIES"];
    }
  }

 private:
  int mode_;
  icaltimezone *zone_;
  ImportReport *report_;
};

}  // namespace

// A problem with the file as a whole goes into report->fatal and gives an empty result; problems
// of single events are left to the reader, and the other events are still imported.
CalendarRead readCalendar(const std::string &input, int mode, const CalendarOptions &options,
                          ImportReport *report) {
  CalendarRead out;
  if (input.find("BEGIN:VCALENDAR") == std::string::npos) {
    report->fatal = "not an iCalendar file (no BEGIN:VCALENDAR line)";
    return out;
  }
  // The parser is given a C string and would stop at the first zero byte, dropping the rest
  // without a word.
  if (input.find('\0') != std::string::npos) {
    report->fatal = "not an iCalendar file (it holds binary bytes)";
    return out;
  }
  Component root(icalparser_parse_string(input.c_str()));
  if (root == nullptr) {
    report->fatal = "not an iCalendar file (libical could not parse it)";
    return out;
  }
  CalendarReader reader(mode, options, report);
  // Counts through all calendars of the file and includes rejected events, so "event 3" is the
  // third VEVENT.
  int number = 0;
  auto calendar = [&](icalcomponent *vcalendar) {
    for (icalcomponent *c = icalcomponent_get_first_component(vcalendar, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(vcalendar, ICAL_ANY_COMPONENT)) {
      const icalcomponent_kind kind = icalcomponent_isa(c);
      if (kind == ICAL_VEVENT_COMPONENT) {
        reader.event(c, ++number, &out);
      } else if (kind != ICAL_VTIMEZONE_COMPONENT) {
        const char *name = icalcomponent_kind_to_string(kind);
        ++report->unsupported[name != nullptr ? name : "?"];
      }
    }
  };
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendar(root.get());
  } else {
    // Several VCALENDARs in one file come back under an XROOT.
    for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
      calendar(c);
    }
  }
  // Tests the events met, not the items gained: a file whose events were all rejected is not
  // fatal, as each has its own line in the report.
  if (number == 0) {
    report->fatal = "no VEVENT in it: nothing to import";
  }
  return out;
}
