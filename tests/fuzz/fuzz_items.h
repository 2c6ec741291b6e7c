// What the format fuzzers check of every item a reader gives: it is one a
// user could have typed.  A failure aborts, which the fuzzer reports.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/organizer_data.h"

namespace fuzzitems {

// The --columns a fuzz input asks for with bit 7 of its first byte.
inline std::vector<std::string> fuzzColumns(int mode) {
  switch (mode) {
    case kTelephoneItems: return {"NAME", "-", "MARK"};
    case kBusinessCards: return {"EMPLOYER", "NAME", "MARK"};
    case kMemos: return {"TEXT", "MARK"};
    case kScheduleItems: return {"DATE", "START", "TEXT"};
    default: return {"DATE"};
  }
}

// What a record's text may hold: the set's characters, the line break, and
// the bytes without a character that an export writes as Private Use code
// points and an import gives back (the term separator of COMBINE among
// them).  Controls are dropped on the way in.
inline bool textByte(uint8_t b) {
  return (b >= 0x20 && b < 0x7F && b != 0x5F && b != 0x60) || b == 0x8F || (b >= 0xA0 && b <= 0xF7) ||
         (b >= 0x80 && b < 0xA0 && b != 0x8E) || (b >= 0xF8 && b < 0xFF);
}

inline void checkText(const std::string &text, int mode, bool fieldsAllowed) {
  if (text.size() > 384) std::abort();
  int separators = 0;
  for (char c : text) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b == 0x8E && fieldsAllowed) {
      ++separators;
      continue;
    }
    if (!textByte(b)) std::abort();
  }
  if (separators >= modeFieldCount(mode) && fieldsAllowed) std::abort();
}

inline void checkCardItem(const CardItem &item, int mode) {
  checkText(item.text, mode, mode != kMemos);
  const std::vector<std::string> fields = splitFields(item.text, modeFieldCount(mode));
  if (fields[0].empty()) std::abort();
  if (mode == kBusinessCards && fields[1].empty()) std::abort();
}

inline void checkScheduleEntry(const ScheduleEntry &entry) {
  checkText(entry.text, kScheduleItems, false);
  if (!isValidDate(entry.date)) std::abort();
  auto timeOfDay = [](int hour, int minute) { return hour >= -1 && hour < 24 && minute >= -1 && minute < 60; };
  if (!timeOfDay(entry.startHour, entry.startMinute) || !timeOfDay(entry.endHour, entry.endMinute) ||
      !timeOfDay(entry.alarmHour, entry.alarmMinute)) {
    std::abort();
  }
  if (entry.startHour < 0 && (entry.endHour >= 0 || entry.alarmHour >= 0)) std::abort();
}

inline void checkSameCards(const std::vector<CardItem> &a, const std::vector<CardItem> &b) {
  if (a.size() != b.size()) std::abort();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].text != b[i].text || a[i].marked != b[i].marked) std::abort();
  }
}

// libical drops the blanks that begin or end a property's value, and a text
// whose first line is empty comes back with its DESCRIPTION as SUMMARY, so
// an iCalendar round trip may move a text's lines and lose the blanks at
// their ends: texts that differ only so count as equal.
inline std::string withoutOuterBlanks(const std::string &text, char lineBreak = '\x8F') {
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t cut = std::min(text.find(lineBreak, from), text.size());
    std::string line = text.substr(from, cut - from);
    line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!out.empty() || !line.empty()) {
      out += (out.empty() ? "" : std::string(1, lineBreak)) + line;
    }
    if (cut == text.size()) {
      out.erase(out.find_last_not_of(lineBreak) + 1);  // and empty lines at the end
      return out;
    }
    from = cut + 1;
  }
}

inline void checkSameSchedule(const std::vector<ScheduleEntry> &a, const std::vector<ScheduleEntry> &b,
                              bool outerBlanksMayGo = false) {
  if (a.size() != b.size()) std::abort();
  for (size_t i = 0; i < a.size(); ++i) {
    const bool sameText = a[i].text == b[i].text ||
                          (outerBlanksMayGo && withoutOuterBlanks(a[i].text) == withoutOuterBlanks(b[i].text));
    if (!sameText || !sameDate(a[i].date, b[i].date) || a[i].startHour != b[i].startHour ||
        a[i].startMinute != b[i].startMinute || a[i].endHour != b[i].endHour || a[i].endMinute != b[i].endMinute ||
        a[i].alarmHour != b[i].alarmHour || a[i].alarmMinute != b[i].alarmMinute || a[i].marked != b[i].marked) {
      std::abort();
    }
  }
}

inline void checkSameDays(const std::vector<Date> &a, const std::vector<Date> &b) {
  if (a.size() != b.size()) std::abort();
  for (size_t i = 0; i < a.size(); ++i) {
    if (!sameDate(a[i], b[i])) std::abort();
  }
}

// Every item a reader gave is one a user could have typed.
inline void checkData(const OrganizerData &data) {
  for (const CardItem &item : data.cards) checkCardItem(item, data.mode);
  for (const ScheduleEntry &entry : data.schedule) checkScheduleEntry(entry);
  for (const Date &day : data.highlights) {
    if (!isValidDate(day)) std::abort();
  }
}

}  // namespace fuzzitems
