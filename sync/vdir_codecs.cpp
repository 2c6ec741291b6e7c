/*
 * Builds the read, write and newUid functions that connect a mode's files with the sync's fields.
 * Reading parses the text, insists on a single item, and takes it through the organizer's record
 * form to fields. Writing goes the other way: dataOf() makes a one-item data set from the fields,
 * which the vCard or calendar writer turns into text, and newUid uses the same data set to get a
 * UID. The functions hold their own copies of the mode, titles and calendar options, so they stay
 * usable after vdirCodecFor() returns.
 */
#include "sync/vdir_codecs.h"

#include <cstring>

#include "formats/content_lines.h"
#include "formats/data_set_items.h"
#include "formats/icalendar.h"
#include "formats/organizer_data.h"
#include "formats/vcard.h"

namespace pqdsync {
namespace {

// The record a text gives, so both sides make their fields alike.
ItemBuffer recordOf(const std::string &text) {
  ItemBuffer record{};
  // Text beyond kItemSize bytes is cut off. The end mark is added only when there is room, so a
  // text that fills the record has none.
  size_t length = std::min(text.size(), static_cast<size_t>(kItemSize));
  std::memcpy(record.text, text.data(), length);
  if (length < static_cast<size_t>(kItemSize)) {
    record.text[length] = kTextEnd;
  }
  return record;
}

std::string textOf(const ItemBuffer &record) {
  return std::string(reinterpret_cast<const char *>(record.text), static_cast<size_t>(textLength(record.text, 0)));
}

// The file's own UID, with a urn:uuid: taken off as the writer puts it on.
std::string uidOf(const std::string &text) {
  // The first UID line decides: "urn:uuid:1234" gives "1234", and a UID without that prefix is
  // kept whole. A file with no UID line gives an empty string.
  for (const ContentLine &line : readContentLines(text)) {
    if (line.name == "UID") {
      std::string uid = unescapeText(line.value);
      return uid.rfind("urn:uuid:", 0) == 0 ? uid.substr(9) : uid;
    }
  }
  return {};
}

std::string firstReason(const ImportReport &report, const char *none) {
  // A fatal error outranks rejected items, of which just the first is told; the caller's own
  // wording serves when the report holds neither.
  if (!report.fatal.empty()) {
    return report.fatal;
  }
  return report.rejected.empty() ? std::string(none) : report.rejected.front();
}

// A mode's item as the formats hold it, from the sync's fields.
bool dataOf(SyncMode mode, const Fields &fields, const FreeTitles &titles, OrganizerData *data) {
  data->mode = organizerMode(mode);
  data->titles = titles;
  // The reason and the count of changed characters go no further than this function; its callers
  // learn only that the fields made no item.
  std::string problem;
  int changed = 0;
  if (mode == SyncMode::Schedule) {
    ScheduleItem item;
    ItemBuffer text;
    if (!scheduleRecord(fields, &item, &text, &changed, &problem)) {
      return false;
    }
    ScheduleEntry entry;
    entry.text = textOf(text);
    entry.date = item.date;
    entry.startHour = item.times.startHour;
    entry.startMinute = item.times.startMinute;
    entry.endHour = item.times.endHour;
    entry.endMinute = item.times.endMinute;
    // An alarm that is off is held as hour and minute -1. The read function reverses this by
    // testing for an hour of 0 or more, so an alarm at 00:15 still counts as on.
    entry.alarmHour = item.alarmSwitch ? item.alarmHour : -1;
    entry.alarmMinute = item.alarmSwitch ? item.alarmMinute : -1;
    entry.marked = item.mark != 0;
    data->schedule = {entry};
    return true;
  }
  if (mode == SyncMode::Calendar) {
    Date date;
    if (!calendarDate(fields, &date, &problem)) {
      return false;
    }
    data->highlights = {date};
    return true;
  }
  ItemBuffer record;
  bool marked = false;
  if (!cardRecord(mode, fields, &record, &marked, &changed, &problem)) {
    return false;
  }
  data->cards = {CardItem{textOf(record), marked}};
  return true;
}

}  // namespace

bool vdirCodecFor(SyncMode mode, const std::string &timeZone, VdirCodec *codec, std::string *problem) {
  FreeTitles titles;
  // Only the two card modes need the titles. This check and the time zone's come before the codec
  // is touched, so a failure leaves it as it was; an empty time zone passes unchecked.
  if ((mode == SyncMode::Telephone || mode == SyncMode::Card) && readFreeTitles(organizerMode(mode), &titles) != 0) {
    *problem = "the FREE fields' title file cannot be read";
    return false;
  }
  if (!timeZone.empty() && !knownTimeZone(timeZone)) {
    *problem = "unknown time zone '" + timeZone + "'";
    return false;
  }
  CalendarOptions calendar;
  calendar.timeZone = timeZone;
  const bool cards = mode == SyncMode::Telephone || mode == SyncMode::Card;
  codec->extension = cards ? ".vcf" : ".ics";

  codec->read = [mode, titles, calendar](const std::string &text, Fields *fields, std::string *uid,
                                         std::string *why) {
    ImportReport report;
    *uid = uidOf(text);
    if (mode == SyncMode::Telephone || mode == SyncMode::Card) {
      std::vector<CardItem> items = readVcards(text, organizerMode(mode), titles, &report);
      // One file stands for one organizer item. A single good card beside a rejected one fails
      // too, with the rejection as the reason, and the UID is already set by then.
      if (items.size() != 1 || !report.rejected.empty()) {
        *why = items.size() > 1 ? "holds more than one vCard" : firstReason(report, "holds no vCard");
        return false;
      }
      ItemBuffer record = recordOf(items[0].text);
      *fields = cardFields(record.text, items[0].marked);
      return true;
    }
    CalendarRead read = readCalendar(text, organizerMode(mode), calendar, &report);
    // An event beside it that cannot be taken makes the file one of more than
    // one item, as a second vCard does: an update would write both back.
    if (!report.rejected.empty()) {
      *why = read.schedule.size() + read.highlights.size() > 0 ? "holds an event that cannot be taken beside its item"
                                                               : firstReason(report, "holds no event");
      return false;
    }
    if (mode == SyncMode::Calendar) {
      // Rejected events have been dealt with above, so the reason here is a fatal error or the
      // plain wording.
      if (read.highlights.size() != 1) {
        *why = read.highlights.size() > 1 ? "holds more than one highlighted day"
                                          : firstReason(report, "holds no highlighted day");
        return false;
      }
      *fields = calendarFields(read.highlights[0]);
      return true;
    }
    if (read.schedule.size() != 1) {
      *why = read.schedule.size() > 1 ? "holds more than one event" : firstReason(report, "holds no event");
      return false;
    }
    const ScheduleEntry &entry = read.schedule[0];
    ScheduleItem item;
    item.date = entry.date;
    item.times = {static_cast<int16_t>(entry.startHour), static_cast<int16_t>(entry.startMinute),
                  static_cast<int16_t>(entry.endHour), static_cast<int16_t>(entry.endMinute)};
    item.alarmHour = static_cast<int16_t>(entry.alarmHour);
    item.alarmMinute = static_cast<int16_t>(entry.alarmMinute);
    item.alarmSwitch = entry.alarmHour >= 0 ? 1 : 0;
    item.mark = entry.marked ? 1 : 0;
    // The event takes the path of a stored item, through a schedule key and a record text into
    // scheduleFields(), as fieldsAt() does in the store. Equal content then gives equal fields on
    // both sides, and the sync sees no change where there is none.
    ItemBuffer record = recordOf(entry.text);
    *fields = scheduleFields(makeScheduleKey(item, 1), record.text);
    return true;
  };

  codec->write = [mode, titles, calendar](const Fields &fields, const std::string &uid) {
    OrganizerData data;
    if (!dataOf(mode, fields, titles, &data)) {
      return std::string();  // the organizer's own fields always make an item
    }
    if (mode == SyncMode::Telephone || mode == SyncMode::Card) {
      return writeVcard(data.cards[0], data.mode, titles, uid);
    }
    // Index 0 is the only item there is, as dataOf() fills in exactly one.
    return writeCalendarEvent(data, 0, uid, calendar);
  };

  codec->newUid = [mode, titles](const Fields &fields) {
    OrganizerData data;
    // Fields that make no item still get a usable UID. FileVdir::create() numbers it when the name
    // is taken, so a second one becomes "item-2".
    if (!dataOf(mode, fields, titles, &data)) {
      return std::string("item");
    }
    return itemUids(data).at(0);
  };
  return true;
}

}  // namespace pqdsync
