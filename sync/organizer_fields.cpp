/*
 * Converts organizer records to lists of UTF-8 fields and back for the four modes. Reading splits
 * a record at its separators and puts the mark, and in the Schedule the date and times, in front.
 * Writing checks those leading fields first, then encodes the rest through textRecord, which
 * enforces the size limit and normalizes the text. The positions in the list are shared knowledge:
 * the reading and writing functions and rulesFor must agree on them. A failed conversion returns
 * false with `problem` set, and its outputs may by then be partly filled.
 */
#include "sync/organizer_fields.h"

#include <cstdio>

#include "formats/data_set_items.h"
#include "formats/organizer_data.h"
#include "schedule/dates.h"
#include "store/organizer_charset.h"

namespace pqdsync {
namespace {

constexpr int kMarkField = 0;

// One field's bytes (up to a separator or the end) as UTF-8.
std::string fieldText(const uint8_t *text, int length) {
  std::string out;
  int start = 0;
  // The loop runs one step past the text so that the last piece is converted as well; the test for
  // the end comes first, so no byte beyond it is read.
  for (int i = 0; i <= length; ++i) {
    if (i == length || text[i] == kLineBreak) {
      organizerToUtf8(text + start, i - start, &out);
      if (i < length) {
        out += '\n';
      }
      start = i + 1;
    }
  }
  return out;
}

// The record's text fields after `first` in `fields`.
Fields textFields(const uint8_t *record) {
  Fields fields;
  int length = textLength(record, 0);
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i == length || record[i] == kFieldSeparator) {
      fields.push_back(fieldText(record + start, i - start));
      start = i + 1;
    }
  }
  // Empty fields at the end are dropped, so records that differ only there give equal fields.
  // Empty ones in the middle stay, because position tells which field is which: A, empty, B, empty
  // becomes A, empty, B.
  while (!fields.empty() && fields.back().empty()) {
    fields.pop_back();
  }
  return fields;
}

// Fields from `first` on as a record's text, normalized; false when over
// 384 bytes.
bool textRecord(const Fields &fields, size_t first, int width, ItemBuffer *item, int *changed, std::string *problem) {
  // `changed` is added to, never reset, so the caller sets its starting value and can sum over
  // several records.
  std::string bytes;
  for (size_t k = first; k < fields.size(); ++k) {
    // Separators go between fields, so the first field has none before it, whatever `first` is.
    if (k > first) {
      bytes += static_cast<char>(kFieldSeparator);
    }
    size_t start = 0;
    const std::string &f = fields[k];
    for (size_t i = 0; i <= f.size(); ++i) {
      if (i == f.size() || f[i] == '\n') {
        std::string part;
        *changed += utf8ToOrganizer(f.data() + start, static_cast<int>(i - start), &part);
        for (char &c : part) {
          if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';  // a TAB or stray control: the organizer has no such character
          }
        }
        bytes += part;
        if (i < f.size()) {
          bytes += static_cast<char>(kLineBreak);
        }
        start = i + 1;
      }
    }
  }
  // Empty fields and line breaks at the end go, as the store's clean-up does.
  while (!bytes.empty() && (static_cast<uint8_t>(bytes.back()) == kFieldSeparator ||
                            static_cast<uint8_t>(bytes.back()) == kLineBreak)) {
    // This comes before the size check, so trailing empty fields do not count towards the limit.
    bytes.pop_back();
  }
  if (!loadItemText(bytes, item)) {
    *problem = "over 384 bytes (" + std::to_string(bytes.size()) + ")";
    return false;
  }
  LineLengths lines;
  normalizeItemText(item, &lines, width);
  return true;
}

std::string two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

// Compares with syncModeName, so each name is spelled in one place. `mode` is left untouched when
// no name fits.
bool syncModeFromName(const std::string &name, SyncMode *mode) {
  for (SyncMode m : {SyncMode::Telephone, SyncMode::Card, SyncMode::Schedule, SyncMode::Calendar}) {
    if (name == syncModeName(m)) {
      *mode = m;
      return true;
    }
  }
  return false;
}

const char *syncModeName(SyncMode mode) {
  switch (mode) {
    case SyncMode::Telephone: return "telephone";
    case SyncMode::Card: return "card";
    case SyncMode::Schedule: return "schedule";
    case SyncMode::Calendar: return "calendar";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn about a mode that was left out.
  return "telephone";
}

int organizerMode(SyncMode mode) {
  switch (mode) {
    case SyncMode::Telephone: return kTelephoneItems;
    case SyncMode::Card: return kBusinessCards;
    case SyncMode::Schedule: return kScheduleItems;
    case SyncMode::Calendar: return kHighlightedDays;
  }
  return kTelephoneItems;
}

// The numbers are positions in the field list, where 0 is the mark, so a card's key starts at 1.
// The Calendar has no mark and its date sits at 0.
ModeRules rulesFor(SyncMode mode) {
  switch (mode) {
    case SyncMode::Telephone: return {"telephone", {1}};
    case SyncMode::Card: return {"card", {1, 2}};
    case SyncMode::Schedule: return {"schedule", {1, 2}};
    case SyncMode::Calendar: return {"calendar", {0}};
  }
  return {};
}

Fields cardFields(const uint8_t *record, bool marked) {
  Fields fields{marked ? "*" : ""};
  for (std::string &f : textFields(record)) {
    fields.push_back(std::move(f));
  }
  return fields;
}

// The mark comes back through `marked`, not in the text. It is set before the text is encoded, so
// it may have changed even when the call fails.
bool cardRecord(SyncMode mode, const Fields &fields, ItemBuffer *item, bool *marked, int *changed,
                std::string *problem) {
  size_t limit = mode == SyncMode::Card ? kCardFields : kTelephoneFields;
  size_t used = fields.size();
  while (used > 1 && fields[used - 1].empty()) {
    --used;
  }
  // One more than the limit, for the mark: a Telephone item may use 10 places. Twelve fields with
  // the last two empty count as 10 and pass.
  if (used > limit + 1) {
    *problem = "more fields than the mode has";
    return false;
  }
  size_t required = mode == SyncMode::Card ? 2 : 1;
  for (size_t k = 1; k <= required; ++k) {
    // A list too short to hold the field counts as lacking it, and is caught before the index is
    // used.
    if (k >= fields.size() || fields[k].empty()) {
      *problem = mode == SyncMode::Card ? (k == 1 ? "no EMPLOYER" : "no NAME") : "no NAME";
      return false;
    }
  }
  *marked = !fields.empty() && !fields[kMarkField].empty();
  return textRecord(fields, 1, kCardLineWidth, item, changed, problem);
}

std::string formatDate(const Date &date) { return std::to_string(date.year) + "-" + two(date.month) + "-" + two(date.day); }

bool parseDate(const std::string &text, Date *date) {
  int y, m, d;
  char tail;
  // The %c catches leftovers: "2024-1-05x" has ten characters but fills four values instead of
  // three, and is refused.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 ||
      !isValidDate(y, m, d)) {
    return false;
  }
  *date = Date{static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d)};
  return true;
}

std::string formatTime(int hour, int minute) {
  return hour < 0 || minute < 0 ? std::string() : two(hour) + ":" + two(minute);
}

// An empty text is a valid "no time" and gives -1 for both. On failure neither value is touched.
bool parseTime(const std::string &text, int16_t *hour, int16_t *minute) {
  if (text.empty()) {
    *hour = *minute = -1;
    return true;
  }
  int h, m;
  char tail;
  if (text.size() != 5 || std::sscanf(text.c_str(), "%2d:%2d%c", &h, &m, &tail) != 2 || h < 0 || h > 23 || m < 0 ||
      m > 59) {
    return false;
  }
  *hour = static_cast<int16_t>(h);
  *minute = static_cast<int16_t>(m);
  return true;
}

// A key without an alarm passes -1 as the hour, which formatTime turns into an empty field. The
// text starts at position 5, where scheduleRecord expects it.
Fields scheduleFields(const ScheduleKey &key, const uint8_t *record) {
  ScheduleItem item = scheduleItemFromKey(key, -1);
  Fields fields{item.mark ? "*" : "", formatDate(item.date), formatTime(item.times.startHour, item.times.startMinute),
                formatTime(item.times.endHour, item.times.endMinute),
                formatTime(keyHasAlarm(key) ? item.alarmHour : -1, item.alarmMinute)};
  for (std::string &f : textFields(record)) {
    fields.push_back(std::move(f));
  }
  return fields;
}

bool scheduleRecord(const Fields &fields, ScheduleItem *item, ItemBuffer *text, int *changed, std::string *problem) {
  Fields f = fields;
  // Makes positions 0 to 4 exist, so a short list reads as one with empty times: mark and date
  // alone give an all-empty start, end and alarm.
  f.resize(std::max<size_t>(f.size(), 5));
  *item = ScheduleItem();
  item->mark = f[0].empty() ? 0 : 1;
  if (!parseDate(f[1], &item->date)) {
    *problem = "the date " + f[1] + " is not one the organizer knows (1901-01-01 to 2099-12-31)";
    return false;
  }
  int16_t alarmHour, alarmMinute;
  if (!parseTime(f[2], &item->times.startHour, &item->times.startMinute) ||
      !parseTime(f[3], &item->times.endHour, &item->times.endMinute) || !parseTime(f[4], &alarmHour, &alarmMinute)) {
    *problem = "a time that is not HH:MM";
    return false;
  }
  // Checked once all three times are parsed, since -1 marks a missing one. With a start, end and
  // alarm are each optional.
  if (item->times.startHour < 0 && (item->times.endHour >= 0 || alarmHour >= 0)) {
    *problem = "an end time or alarm without a start time";
    return false;
  }
  item->alarmHour = alarmHour;
  item->alarmMinute = alarmMinute;
  // The switch follows from the alarm hour, so an empty alarm field turns it off.
  item->alarmSwitch = alarmHour >= 0 ? 1 : 0;
  return textRecord(f, 5, kScheduleLineWidth, text, changed, problem);
}

Fields calendarFields(const Date &date) { return {formatDate(date)}; }

// Reads the first field alone; any further ones are ignored.
bool calendarDate(const Fields &fields, Date *date, std::string *problem) {
  if (fields.empty() || !parseDate(fields[0], date)) {
    *problem = "not a date the organizer knows";
    return false;
  }
  return true;
}

}  // namespace pqdsync
