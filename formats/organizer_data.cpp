/*
 * Holds the rules the formats share for turning stored item text into fields, UTF-8 text, dates
 * and identities, and back. On export a record's text is cut by splitFields and its fields go
 * through fieldToUtf8; on import fieldFromUtf8 prepares the bytes and cardTextFromFields or
 * scheduleEntrySound decides whether they can be an item. Fields are addressed by position, so the
 * label tables, modeFieldCount and firstFreeField have to agree. The functions keep no state
 * between calls and report failure by return value, with a reason in *why where there is one.
 */
#include "formats/organizer_data.h"

#include <sodium.h>

#include <cstdio>
#include <map>

#include "store/itemtext.h"
#include "store/organizer_charset.h"

namespace {

// Indexed by field number: FREE 1 stands at 3 here and at 9 in the business card table, the values
// firstFreeField returns.
const char *const kTelephoneLabels[] = {"NAME",   "NUMBER", "ADDRESS", "FREE 1", "FREE 2",
                                        "FREE 3", "FREE 4", "FREE 5",  "FREE 6"};
const char *const kBusinessCardLabels[] = {"EMPLOYER",     "NAME",       "TEL NUMBER", "JOB POSITION", "DEPARTMENT",
                                           "P.O.BOX",      "ADDRESS",    "TELEX NUMBER", "FAX NUMBER", "FREE 1",
                                           "FREE 2",       "FREE 3",     "FREE 4",     "FREE 5",       "FREE 6"};

struct ModeNameEntry {
  int mode;
  const char *name;
};
const ModeNameEntry kModeNames[] = {{kTelephoneItems, "telephone"},
                                    {kBusinessCards, "card"},
                                    {kMemos, "memo"},
                                    {kScheduleItems, "schedule"},
                                    {kHighlightedDays, "calendar"}};

}  // namespace

int modeFieldCount(int mode) {
  switch (mode) {
    case kTelephoneItems: return 9;
    case kBusinessCards: return 15;
    case kMemos:
    case kScheduleItems: return 1;
    default: return 0;
  }
}

const char *modeFieldLabel(int mode, int field) {
  if (field < 0 || field >= modeFieldCount(mode)) {
    return "";
  }
  if (mode == kTelephoneItems) {
    return kTelephoneLabels[field];
  }
  if (mode == kBusinessCards) {
    return kBusinessCardLabels[field];
  }
  return "TEXT";
}

int firstFreeField(int mode) {
  if (mode == kTelephoneItems) {
    return 3;
  }
  if (mode == kBusinessCards) {
    return 9;
  }
  return -1;
}

std::string fieldDisplayName(int mode, int field, const FreeTitles &titles) {
  const int free = firstFreeField(mode);
  if (free >= 0 && field >= free && field < free + kFreeFieldCount && !titles.title[field - free].empty()) {
    return fieldToUtf8(titles.title[field - free]);
  }
  return modeFieldLabel(mode, field);
}

// Gives nullptr for a mode outside the table, which must not be put into a string or a %s.
const char *organizerModeName(int mode) {
  for (const ModeNameEntry &entry : kModeNames) {
    if (entry.mode == mode) {
      return entry.name;
    }
  }
  return nullptr;
}

int organizerModeFromName(const std::string &name) {
  for (const ModeNameEntry &entry : kModeNames) {
    if (name == entry.name) {
      return entry.mode;
    }
  }
  return 0;
}

// SMITH, a separator and 555 read as a Telephone item give SMITH, 555 and seven empty fields. The
// result has at least one element whatever the count, so index 0 can be used.
std::vector<std::string> splitFields(const std::string &text, int fieldCount) {
  std::vector<std::string> fields(static_cast<size_t>(fieldCount > 0 ? fieldCount : 1));
  size_t field = 0;
  for (char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte == kTextEnd || byte == 0) {
      break;
    }
    // With a single field the separator is ordinary text and stays in it.
    if (byte == kFieldSeparator && fieldCount > 1) {
      if (++field >= fields.size()) {
        break;  // a record with more fields than the mode has: the rest is not shown either
      }
      continue;
    }
    fields[field].push_back(c);
  }
  return fields;
}

// SMITH, an empty field, ELM ST and further empty ones become SMITH, two separators and ELM ST.
// Empty fields in the middle keep their separator, as the later ones would otherwise move to a
// lower index.
std::string joinFields(const std::vector<std::string> &fields) {
  std::vector<std::string> cleaned = fields;
  for (std::string &field : cleaned) {
    while (!field.empty() && static_cast<uint8_t>(field.back()) == kLineBreak) {
      field.pop_back();
    }
  }
  while (!cleaned.empty() && cleaned.back().empty()) {
    cleaned.pop_back();
  }
  std::string text;
  for (size_t k = 0; k < cleaned.size(); ++k) {
    if (k > 0) {
      text.push_back(static_cast<char>(kFieldSeparator));
    }
    text += cleaned[k];
  }
  return text;
}

bool cardTextFromFields(int mode, const std::vector<std::string> &fields, std::string *text, std::string *why) {
  // A field that is missing or holds only line breaks counts as empty, since joinFields would
  // strip it to nothing.
  auto empty = [&](size_t k) {
    if (k >= fields.size()) {
      return true;
    }
    for (char c : fields[k]) {
      if (static_cast<uint8_t>(c) != kLineBreak) {
        return false;
      }
    }
    return true;
  };
  if (mode == kTelephoneItems && empty(0)) {
    *why = "no NAME";
    return false;
  }
  if (mode == kBusinessCards && empty(0)) {
    *why = "no EMPLOYER, which a business card needs";
    return false;
  }
  if (mode == kBusinessCards && empty(1)) {
    *why = "no NAME";
    return false;
  }
  if (mode == kMemos && empty(0)) {
    *why = "an empty memo";
    return false;
  }
  std::vector<std::string> kept = fields;
  kept.resize(static_cast<size_t>(modeFieldCount(mode)));
  *text = joinFields(kept);
  // Measured on the joined text, separators included. *text has been written by then, so use it
  // only when the result is true.
  if (text->size() > static_cast<size_t>(kItemSize)) {
    *why = "its fields take " + std::to_string(text->size()) + " bytes, more than the 384 of an item";
    return false;
  }
  return true;
}

bool scheduleEntrySound(const ScheduleEntry &entry, std::string *why) {
  if (!isValidDate(entry.date)) {
    *why = "no date from 1901 to 2099";
    return false;
  }
  // The end and the alarm hang on the start; an end earlier than the start is let through, as it
  // falls on the next day.
  if (entry.startHour < 0 && (entry.endHour >= 0 || entry.alarmHour >= 0)) {
    *why = "an end time or an alarm without a start time";
    return false;
  }
  if (entry.text.size() > static_cast<size_t>(kItemSize)) {
    *why = "its text takes " + std::to_string(entry.text.size()) + " bytes, more than the 384 of an item";
    return false;
  }
  return true;
}

std::string fieldToUtf8(const std::string &field) {
  std::string out;
  size_t from = 0;
  // Runs one step past the last byte so that the final piece is converted too. For AB, a break and
  // CD the pieces are bytes 0 to 1 and 3 to 4, giving AB, LF, CD.
  for (size_t i = 0; i <= field.size(); ++i) {
    const bool end = i == field.size();
    const uint8_t byte = end ? 0 : static_cast<uint8_t>(field[i]);
    if (end || byte == kLineBreak || byte == kFieldSeparator) {
      organizerToUtf8(reinterpret_cast<const uint8_t *>(field.data() + from), static_cast<int>(i - from), &out);
      if (!end) {
        out.push_back('\n');
      }
      from = i + 1;
    }
  }
  return out;
}

std::string fieldFromUtf8(const std::string &utf8, bool lineBreaks, int *changes) {
  std::string organizer;
  *changes += utf8ToOrganizer(utf8.data(), static_cast<int>(utf8.size()), &organizer);
  std::string out;
  out.reserve(organizer.size());
  for (size_t i = 0; i < organizer.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(organizer[i]);
    // The character set conversion comes first, and this pass works on its result. CR LF is one
    // break: the LF is skipped here. A\r\nB\tC gives A, a break, B, a blank and C, and only the
    // tab adds to *changes.
    if (byte == '\r' || byte == '\n') {
      if (byte == '\r' && i + 1 < organizer.size() && organizer[i + 1] == '\n') {
        ++i;
      }
      out.push_back(lineBreaks ? static_cast<char>(kLineBreak) : ' ');
    } else if (byte == '\t') {
      out.push_back(' ');
      ++*changes;
    } else if (byte < 0x20 || byte == 0x7F) {
      ++*changes;
    } else {
      out.push_back(organizer[i]);
    }
  }
  return out;
}

std::vector<std::string> itemUids(const OrganizerData &data) {
  std::vector<std::string> contents;
  auto add = [&](const std::string &content) { contents.push_back(content); };
  const std::string mode(1, static_cast<char>(data.mode));
  if (data.mode == kScheduleItems) {
    for (const ScheduleEntry &entry : data.schedule) {
      char key[64];
      // An item on 2027-01-02 from 9:30 to 10:00 without an alarm gives "20270102 9:30 10:0
      // -1:-1|". Changing this form would change the UIDs of schedule items.
      std::snprintf(key, sizeof key, "%04d%02d%02d %d:%d %d:%d %d:%d|", entry.date.year, entry.date.month,
                    entry.date.day, entry.startHour, entry.startMinute, entry.endHour, entry.endMinute,
                    entry.alarmHour, entry.alarmMinute);
      add(mode + key + entry.text);
    }
  } else if (data.mode == kHighlightedDays) {
    for (const Date &date : data.highlights) {
      add(mode + isoDate(date));
    }
  } else {
    for (const CardItem &item : data.cards) {
      add(mode + item.text);
    }
  }
  std::vector<std::string> uids;
  uids.reserve(contents.size());
  std::map<std::string, int> seen;
  for (const std::string &content : contents) {
    // Counts equal contents so far: the first gets the plain hash, the second has a line "#1"
    // added to the input, the third "#2". The UIDs of equal items thus depend on how many there
    // are, not on which comes first.
    const int occurrence = seen[content]++;
    std::string input = "pqdtool item\n" + content;
    if (occurrence > 0) {
      input += "\n#" + std::to_string(occurrence);
    }
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(input.data()), input.size(),
                       nullptr, 0);
    // Keeps the low four bits and sets the high ones: 0x5C becomes 0x8C.
    hash[6] = static_cast<unsigned char>((hash[6] & 0x0F) | 0x80);  // version 8: a name of our own making
    hash[8] = static_cast<unsigned char>((hash[8] & 0x3F) | 0x80);  // the RFC variant
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", hash[0],
                  hash[1], hash[2], hash[3], hash[4], hash[5], hash[6], hash[7], hash[8], hash[9], hash[10], hash[11],
                  hash[12], hash[13], hash[14], hash[15]);
    uids.emplace_back(uuid);
  }
  return uids;
}

std::string isoDate(const Date &date) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string isoTime(int hour, int minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

namespace {

bool digits(const std::string &text, size_t at, size_t count, int *value) {
  // The range is checked before any character is read, and *value is set only on success.
  if (at + count > text.size()) {
    return false;
  }
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

bool parseIsoDate(const std::string &text, Date *date) {
  int year = 0, month = 0, day = 0;
  bool ok = false;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    ok = digits(text, 0, 4, &year) && digits(text, 5, 2, &month) && digits(text, 8, 2, &day);
  } else if (text.size() == 8) {
    ok = digits(text, 0, 4, &year) && digits(text, 4, 2, &month) && digits(text, 6, 2, &day);
  }
  // Digits alone are not enough; isValidDate refuses what is no date before the values are
  // narrowed to int16_t.
  if (!ok || !isValidDate(year, month, day)) {
    return false;
  }
  *date = Date{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day)};
  return true;
}

bool parseIsoTime(const std::string &text, int *hour, int *minute) {
  int h = 0, m = 0;
  bool ok = false;
  if (text.size() == 5 && text[2] == ':') {
    ok = digits(text, 0, 2, &h) && digits(text, 3, 2, &m);
  } else if (text.size() == 4) {
    ok = digits(text, 0, 2, &h) && digits(text, 2, 2, &m);
  }
  // 24:00 is refused, as the hour ends at 23.
  if (!ok || h > 23 || m > 59) {
    return false;
  }
  *hour = h;
  *minute = m;
  return true;
}
