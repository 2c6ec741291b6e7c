// The organizer's items as the export and import formats see them: plain
// values taken from a data set (or to be stored into one), with no files and
// no store behind them.  Text stays in the organizer's character set here;
// each format turns it into UTF-8 on its way out and back on its way in.
//
// The formats (vCard, iCalendar, CSV, JSON, plain text) are in their own
// headers; this one holds what they share: the modes, the items, the FREE
// titles, the fields of a mode, the UTF-8 conversion of a field and the UID
// of an item.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "schedule/dates.h"

// The modes by their ModeId numbers.
enum OrganizerMode : int {
  kTelephoneItems = 1,
  kBusinessCards = 2,
  kMemos = 3,
  kScheduleItems = 4,
  kHighlightedDays = 5,
};
constexpr int kFreeFieldCount = 6;

// A Telephone item, a business card or a memo: the record's text up to its
// end (fields ended by 0x8E, line breaks 0x8F), and its mark.
struct CardItem {
  std::string text;
  bool marked = false;
};

// A schedule item: its text and the values of its key.  Times and the alarm
// are -1 for none.
struct ScheduleEntry {
  std::string text;
  Date date;
  int startHour = -1, startMinute = -1;
  int endHour = -1, endMinute = -1;
  int alarmHour = -1, alarmMinute = -1;
  bool marked = false;
};

// The titles of the FREE fields from the title file (organizer bytes, empty
// where the file gives none: the field is then called "FREE k").
struct FreeTitles {
  std::string title[kFreeFieldCount];
};

// What an export reads or an import gives: one mode's items in display
// order (highlighted days in date order).
struct OrganizerData {
  int mode = kTelephoneItems;
  std::vector<CardItem> cards;
  std::vector<ScheduleEntry> schedule;
  std::vector<Date> highlights;
  FreeTitles titles;
};

// --- Fields ------------------------------------------------------------------

// Fields of a mode: 9 Telephone, 15 Business card, 1 Memo and Schedule (the
// whole text), 0 for the highlighted days.
int modeFieldCount(int mode);
// The field's fixed label ("NAME", "TEL NUMBER", "FREE 3"); "TEXT" for a
// memo or schedule text.
const char *modeFieldLabel(int mode, int field);
// The index of the first FREE field (3 Telephone, 9 Business card), -1 when
// the mode has none.
int firstFreeField(int mode);
// The name a user knows a field by: the FREE field's title when it has one,
// else the fixed label, in UTF-8.
std::string fieldDisplayName(int mode, int field, const FreeTitles &titles);
// The mode's name on the command line and in JSON ("telephone", "card",
// "memo", "schedule", "calendar"); 0 when the name is none of them.
const char *organizerModeName(int mode);
int organizerModeFromName(const std::string &name);

// A card item's text cut into its fields (a memo is one field); missing
// trailing fields are empty.
std::vector<std::string> splitFields(const std::string &text, int fieldCount);
// The fields joined as a record's text: empty trailing fields dropped and
// the line breaks at the end of each field removed, as a typed item is
// stored.
std::string joinFields(const std::vector<std::string> &fields);

// The text of a card item from its fields (organizer bytes), as a typed
// item is stored: false with the reason when it cannot be one (no NAME; a
// business card without EMPLOYER or NAME; longer than a record).
bool cardTextFromFields(int mode, const std::vector<std::string> &fields, std::string *text, std::string *why);
// A schedule item's values as the input would take them: a start time for
// an end time or an alarm, a text no longer than a record.
bool scheduleEntrySound(const ScheduleEntry &entry, std::string *why);

// --- UTF-8 -----------------------------------------------------------------

// A field's organizer text as UTF-8, its line breaks as LF.
std::string fieldToUtf8(const std::string &field);
// UTF-8 text as a field: CR LF, CR and LF as line breaks when `lineBreaks`
// (else as blanks), a tab as a blank, other control characters dropped, a
// field separator never.  Adds the characters that did not arrive as
// themselves to *changes.
std::string fieldFromUtf8(const std::string &utf8, bool lineBreaks, int *changes);

// --- Identity --------------------------------------------------------------

// The UID of every item (every highlighted day) of the data, in their order:
// a UUID derived from the mode and the item's content (the mark and the
// record's place left out), so an unchanged item keeps its UID in every
// export.  Items that are alike get the next UID of their content.
std::vector<std::string> itemUids(const OrganizerData &data);

// --- Import reports ------------------------------------------------------------

// What an import met besides the items it took.
struct ImportReport {
  // One line an item that cannot be taken: where it is and why.
  std::vector<std::string> rejected;
  // Properties or columns with no organizer field, by name, and how often.
  std::map<std::string, int> unsupported;
  // Items taken with something left out (a second alarm, an end days later).
  std::vector<std::string> notes;
  // Characters outside the organizer's set, given as plain letters or '?'.
  int replacedCharacters = 0;
  // The input is not of the format at all (the one line why); nothing is taken.
  std::string fatal;
};

// Dates and times as the formats write them: "2027-01-02", "09:30".
std::string isoDate(const Date &date);
std::string isoTime(int hour, int minute);
// Parses them; false when the text is not one.
bool parseIsoDate(const std::string &text, Date *date);
bool parseIsoTime(const std::string &text, int *hour, int *minute);
