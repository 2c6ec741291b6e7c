// Sample data for the format tests: items of every mode with what makes the
// formats work (accents, line breaks, commas, quotes, backslashes, long
// fields, marks, every kind of schedule time).
#pragma once
#include <string>
#include <vector>

#include "formats/organizer_data.h"

namespace formatstest {

// Joins the values with 0x8E, the byte between the fields of a record, and puts none at the end.
// An empty value keeps its place: {"A", "", "B"} becomes A, 0x8E, 0x8E, B.
inline std::string fields(const std::vector<std::string> &values) {
  std::string text;
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0) text.push_back('\x8E');
    text += values[k];
  }
  return text;
}

// The sixth title is left unset, so the tests also see a FREE field under its plain name, FREE 6.
inline FreeTitles sampleTitles() {
  FreeTitles titles;
  titles.title[0] = "E-MAIL";
  titles.title[1] = "BIRTHDAY";
  titles.title[2] = "HOBBY";
  titles.title[3] = "MOBILE";
  titles.title[4] = "FAX";  // beside a business card's own FAX NUMBER
  return titles;
}

inline OrganizerData telephoneSample() {
  OrganizerData data;
  data.mode = kTelephoneItems;
  data.titles = sampleTitles();
  // Tests pick items by index, so the order matters. 0x8F is a line break inside a field, and the
  // 200 letters of WIDE force the vCard writer to fold.
  data.cards = {
      {fields({"ADAMS, JOHN", "555-0101", "1 HIGH ST\x8FSPRINGFIELD"}), false},
      {fields({"M\xC4LLER J\xD3RG", "+49 30 1234", "", "jm@example.org", "1970-05-03", "chess; go, \"shogi\"",
               "0170 555", "030 999", "back\\slash"}),
       true},
      {fields({"SOLO"}), false},
      {fields({"WIDE", std::string(200, 'W')}), false},
      {fields({"\xC8UVRE \xF6\xF7 \x9C"}), false},  // OE, square root, section, a byte without a character
  };
  return data;
}

inline OrganizerData businessSample() {
  OrganizerData data;
  data.mode = kBusinessCards;
  data.titles = sampleTitles();
  // Nine fields of the card's own come before the FREE ones, so "555 3" in place 14 is FREE 5 and
  // "KITES" in place 12 is FREE 3.
  data.cards = {
      {fields({"ACME", "SMITH JANE", "555 1", "BOSS", "SALES; EAST", "PO 12", "MAIN ST 1\x8FTOWN", "TLX 9", "555 2",
               "jane@acme.example", "", "", "", "555 3"}),
       false},
      {fields({"ACME", "TURNER", "", "", "", "", "", "", "", "", "", "KITES"}), true},
  };
  return data;
}

inline OrganizerData scheduleSample() {
  OrganizerData data;
  data.mode = kScheduleItems;
  // An hour and minute of -1 stand for a time that is not set.
  auto entry = [](int y, int m, int d, int sh, int sm, int eh, int em, int ah, int am, const std::string &text,
                  bool marked) {
    ScheduleEntry e;
    e.date = Date{static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d)};
    e.startHour = sh, e.startMinute = sm, e.endHour = eh, e.endMinute = em, e.alarmHour = ah, e.alarmMinute = am;
    e.text = text;
    e.marked = marked;
    return e;
  };
  // In turn: a whole day, all times set, no end, an end before the start (02:00 of the next day),
  // and a span over the hour Berlin skips. The split literal keeps the B of BRING out of the hex
  // escape.
  data.schedule = {
      entry(2027, 1, 4, -1, -1, -1, -1, -1, -1, "HOLIDAY", false),
      entry(2027, 1, 4, 9, 0, 10, 30, 8, 45, "DENTIST\x8F" "BRING CARD, \"X\"", true),
      entry(2027, 1, 4, 14, 0, -1, -1, 14, 0, "CALL M\xC4LLER", false),
      entry(2027, 1, 5, 22, 0, 2, 0, -1, -1, "NIGHT SHIFT", false),
      entry(2027, 3, 28, 1, 30, 3, 30, -1, -1, "ACROSS THE CLOCK CHANGE", false),
  };
  return data;
}

inline OrganizerData highlightSample() {
  OrganizerData data;
  data.mode = kHighlightedDays;
  data.highlights = {Date{2027, 1, 1}, Date{2027, 2, 14}, Date{2099, 12, 31}};
  return data;
}

inline OrganizerData memoSample() {
  OrganizerData data;
  data.mode = kMemos;
  // Two 0x8F in a row make an empty line inside the memo.
  data.cards = {{"SHOPPING:\x8FMILK, BREAD\x8F\x8F\"EGGS\"", false}, {"ONE LINE \xB1", true}};
  return data;
}

}  // namespace formatstest
