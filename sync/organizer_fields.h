// The sync's fields of an organizer item, and back: the record's text
// fields in UTF-8 (a line break inside a field as "\n") after a first field
// that holds the mark ("*" marked, empty not).  The Schedule adds the date
// and times before the text, the Calendar has the highlighted date alone:
//   telephone  mark, NAME, NUMBER, ADDRESS, FREE 1 .. 6           key NAME
//   card       mark, EMPLOYER, NAME, TEL NUMBER ... FREE 6        key EMPLOYER, NAME
//   schedule   mark, date, start, end, alarm, text                key date, start
//   calendar   date                                               key date
// Dates are YYYY-MM-DD, times HH:MM, empty for none.
#pragma once
#include <cstdint>
#include <string>

#include "schedule/schedule_items.h"
#include "store/itemtext.h"
#include "sync/sync_record.h"

namespace pqdsync {

enum class SyncMode { Telephone, Card, Schedule, Calendar };

bool syncModeFromName(const std::string &name, SyncMode *mode);
const char *syncModeName(SyncMode mode);
// The mode's number in the data set (OrganizerMode).
int organizerMode(SyncMode mode);
ModeRules rulesFor(SyncMode mode);

constexpr int kTelephoneFields = 9;
constexpr int kCardFields = 15;

// A card mode's record (Telephone, Business card) as fields.
Fields cardFields(const uint8_t *record, bool marked);
// Back, normalized as the store keeps it.  false with `problem` when the
// text is over 384 bytes, has more fields than the mode, or lacks a field
// the mode requires (NAME; EMPLOYER and NAME).
bool cardRecord(SyncMode mode, const Fields &fields, ItemBuffer *item, bool *marked, int *changedCharacters,
                std::string *problem);

Fields scheduleFields(const ScheduleKey &key, const uint8_t *record);
// The item's values (record and key index -1) and text; false with
// `problem` for a date outside 1901-2099, a time that is not HH:MM, an end
// or alarm without a start, or a text over 384 bytes.
bool scheduleRecord(const Fields &fields, ScheduleItem *item, ItemBuffer *text, int *changedCharacters,
                    std::string *problem);

Fields calendarFields(const Date &date);
bool calendarDate(const Fields &fields, Date *date, std::string *problem);

std::string formatDate(const Date &date);
bool parseDate(const std::string &text, Date *date);
// "HH:MM" or empty for -1.
std::string formatTime(int hour, int minute);
bool parseTime(const std::string &text, int16_t *hour, int16_t *minute);

}  // namespace pqdsync
