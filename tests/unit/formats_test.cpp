// The export formats and their readers without a data set: every format
// gives back what it was given, writes what its RFC asks, and reads the
// forms other programs write, refusing what it cannot take with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "formats/content_lines.h"
#include "formats/csv.h"
#include "formats/icalendar.h"
#include "formats/json_items.h"
#include "formats/memo_text.h"
#include "formats/vcard.h"
#include "formats_fixture.h"
#include "tests/fuzz/fuzz_items.h"

using namespace formatstest;

namespace {

// Compares by position, so the order counts too. ASSERT_EQ on the size leaves this helper before
// an index could run past the shorter list, but the calling test goes on.
void expectSameCards(const std::vector<CardItem> &got, const std::vector<CardItem> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text) << "item " << i;
    EXPECT_EQ(got[i].marked, want[i].marked) << "item " << i;
  }
}

// Each field is checked on its own, so a failure names the field that was lost and, through the
// trace, the item.
void expectSameSchedule(const std::vector<ScheduleEntry> &got, const std::vector<ScheduleEntry> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_TRUE(sameDate(got[i].date, want[i].date));
    EXPECT_EQ(got[i].startHour, want[i].startHour);
    EXPECT_EQ(got[i].startMinute, want[i].startMinute);
    EXPECT_EQ(got[i].endHour, want[i].endHour);
    EXPECT_EQ(got[i].endMinute, want[i].endMinute);
    EXPECT_EQ(got[i].alarmHour, want[i].alarmHour);
    EXPECT_EQ(got[i].alarmMinute, want[i].alarmMinute);
    EXPECT_EQ(got[i].marked, want[i].marked);
  }
}

// Looks at the fatal line, the refused items, the unsupported properties and the replaced
// characters, but not at the notes; a test that cares about those checks them itself. The streamed
// elements are evaluated only on failure, when the containers are not empty.
void expectNothingAmiss(const ImportReport &report) {
  EXPECT_EQ(report.fatal, "");
  EXPECT_TRUE(report.rejected.empty()) << report.rejected[0];
  EXPECT_TRUE(report.unsupported.empty()) << report.unsupported.begin()->first;
  EXPECT_EQ(report.replacedCharacters, 0);
}

// Splits at CR LF without joining folded lines: "A\r\n B\r\n" gives "A" and " B". That is what the
// length check needs, as the limit holds for each line in the file and not for the joined one.
std::vector<std::string> physicalLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    // Without a line end there is no next place to go on from, so the loop stops after reporting
    // it.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace

// --- vCard ---------------------------------------------------------------------

TEST(VcardTest, EveryFieldComesBackToItsOwnField) {
  for (const OrganizerData &data : {telephoneSample(), businessSample()}) {
    SCOPED_TRACE(organizerModeName(data.mode));
    const std::string out = writeVcards(data);
    ImportReport report;
    // The reader gets the same titles as the writer, since they decide which property a FREE field
    // is written as.
    expectSameCards(readVcards(out, data.mode, data.titles, &report), data.cards);
    expectNothingAmiss(report);
  }
}

TEST(VcardTest, WrittenAsRfc6350Asks) {
  const OrganizerData data = telephoneSample();
  const std::string out = writeVcards(data);
  for (const std::string &line : physicalLines(out)) {
    // The limit is 75 bytes without the CR LF, which physicalLines has taken off. The 200 letters
    // of the WIDE item make sure that something is folded.
    EXPECT_LE(line.size(), 75u) << line;
    // Each piece must be valid UTF-8 by itself; a fold between the two bytes of an accented letter
    // would leave half of it on either line.
    EXPECT_TRUE(isValidUtf8(line)) << "a fold cut a character: " << line;
  }
  const std::vector<std::string> uids = itemUids(data);
  // The second item: its name split for N, escapes, FREE fields under their titles.
  const std::string second = writeVcard(data.cards[1], data.mode, data.titles, uids[1]);
  // The title picks the property: E-MAIL becomes EMAIL, and MOBILE a TEL of type cell, with
  // X-PQD-FIELD naming the field to return to. HOBBY has no property of its own and becomes
  // X-PQD-FREE3 with its title, while FREE 6 has no title to carry.
  for (const char *line : {"FN:M\xC3\x9CLLER J\xC3\xB6RG", "N:M\xC3\x9CLLER;J\xC3\xB6RG;;;", "TEL;VALUE=text;TYPE=voice:+49 30 1234",
                           "EMAIL;X-PQD-FIELD=\"FREE 1\":jm@example.org", "BDAY;VALUE=text;X-PQD-FIELD=\"FREE 2\":1970-05-03",
                           "X-PQD-FREE3;X-PQD-TITLE=HOBBY:chess\\; go\\, \"shogi\"",
                           "TEL;VALUE=text;TYPE=cell;X-PQD-FIELD=\"FREE 4\":0170 555",
                           "TEL;VALUE=text;TYPE=fax;X-PQD-FIELD=\"FREE 5\":030 999",
                           "X-PQD-FREE6:back\\\\slash", "CATEGORIES:Marked"}) {
    // The CR LF in the search text makes the match run to the end of the line, so nothing may
    // follow the value. It finds only lines short enough not to be folded.
    EXPECT_NE(second.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << second;
  }
  EXPECT_NE(second.find("UID:urn:uuid:" + uids[1]), std::string::npos);
  // A comma gives N its family name; line breaks stay in ADR.
  const std::string first = writeVcard(data.cards[0], data.mode, data.titles, uids[0]);
  // "ADAMS, JOHN" is cut at the comma into family and given name; MÜLLER JÖRG above has none and
  // is cut at the blank.
  EXPECT_NE(first.find("N:ADAMS;JOHN;;;\r\n"), std::string::npos) << first;
  // The address goes as a whole into the third part of ADR, the street, and its 0x8F is written as
  // an escaped line break.
  EXPECT_NE(first.find("ADR:;;1 HIGH ST\\nSPRINGFIELD;;;;\r\n"), std::string::npos) << first;
  // A business card: EMPLOYER and DEPARTMENT in ORG, P.O.BOX and ADDRESS in ADR,
  // the FREE FAX beside FAX NUMBER told apart by X-PQD-FIELD.
  const OrganizerData cards = businessSample();
  const std::string card = writeVcard(cards.cards[0], cards.mode, cards.titles, "x");
  for (const char *line : {"ORG:ACME;SALES\\; EAST", "ADR:PO 12;;MAIN ST 1\\nTOWN;;;;", "TITLE:BOSS",
                           "TEL;VALUE=text;TYPE=x-telex:TLX 9",
                           "TEL;VALUE=text;TYPE=work,fax;X-PQD-FIELD=\"FAX NUMBER\":555 2",
                           "TEL;VALUE=text;TYPE=fax;X-PQD-FIELD=\"FREE 5\":555 3"}) {
    EXPECT_NE(card.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << card;
  }
}

TEST(VcardTest, ReadsWhatPhonesAndAddressBooksWrite) {
  const FreeTitles titles = sampleTitles();
  // Three cards of three versions in one input, so the reader also has to change its rules from
  // card to card.
  const std::string input =
      // vCard 2.1: quoted-printable with a soft line break, a CHARSET, bare types.
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xF6rg\r\n"
      "TEL;CELL;PREF:0170 1\r\nTEL;HOME:030 2\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Caf=C3=A9 =\r\nau lait\r\n"
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\n AAAA\r\n\r\nEND:VCARD\r\n"
      // vCard 3.0 with groups, LF line ends and a folded line.
      "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\n  Lee\nitem1.EMAIL;TYPE=INTERNET:ann@example.org\nitem1.X-ABLabel:work\n"
      "TEL;TYPE=WORK,VOICE:1\nTEL;TYPE=FAX:2\nADR;TYPE=HOME:;;5 Elm St;Oakland;CA;94601;USA\nEND:VCARD\n"
      // vCard 4.0 with nothing the organizer lacks but a letter.
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xC5\x81ukasz\r\nEND:VCARD\r\n";
  ImportReport report;
  const std::vector<CardItem> items = readVcards(input, kTelephoneItems, titles, &report);
  ASSERT_EQ(items.size(), 3u);
  // The card has no FN, so the name is put together from N with the given name first. The cell
  // number stands first in the file but goes to FREE 4, titled MOBILE, and the home number takes
  // NUMBER.
  EXPECT_EQ(items[0].text, fields({"J\xD3rg M\xD4ller", "030 2", "", "", "", "", "0170 1"}));
  // Unfolding removes the line end and one blank, so the second blank stays between Ann and Lee.
  // ADR becomes three lines: street, then city, region and postal code, then country. The fax
  // number goes to FREE 5, titled FAX.
  EXPECT_EQ(items[1].text, fields({"Ann Lee", "1", "5 Elm St\x8FOakland CA 94601\x8FUSA", "ann@example.org", "", "", "",
                                   "2"}));
  EXPECT_EQ(items[2].text, "Lukasz");
  // The Polish letter has no place in the organizer's character set. It is replaced by a plain L
  // and counted once.
  EXPECT_EQ(report.replacedCharacters, 1);
  // Properties are counted under their names in capitals and without the group before the dot, so
  // item1.X-ABLabel appears as X-ABLABEL.
  EXPECT_EQ(report.unsupported, (std::map<std::string, int>{{"NOTE", 1}, {"PHOTO", 1}, {"X-ABLABEL", 1}}));
  EXPECT_TRUE(report.rejected.empty());
}

// An event inside a card: neither its mark nor its number are the card's,
// and the card's own lines after it still are.
TEST(VcardTest, AComponentInsideACardHoldsNoneOfItsProperties) {
  // The inner VALARM has an END of its own, so the reader must follow the nesting; the first END
  // it meets does not close the VEVENT.
  const std::string input =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nBEGIN:VEVENT\r\nCATEGORIES:Marked\r\nTEL:999\r\n"
      "BEGIN:VALARM\r\nEND:VALARM\r\nEND:VEVENT\r\nTEL:1\r\nEND:VCARD\r\n";
  ImportReport report;
  const std::vector<CardItem> items = readVcards(input, kTelephoneItems, FreeTitles{}, &report);
  ASSERT_EQ(items.size(), 1u);
  // NUMBER is still free when the card's own TEL:1 comes, as TEL:999 belonged to the event.
  EXPECT_EQ(items[0].text, fields({"Ann", "1"}));
  EXPECT_FALSE(items[0].marked);
  // The event is reported once by its name, and what lies inside it, the VALARM included, is not
  // listed apart.
  EXPECT_EQ(report.unsupported, (std::map<std::string, int>{{"VEVENT", 1}}));
  EXPECT_TRUE(report.rejected.empty());
}

TEST(VcardTest, CardsThatCannotBeTakenAreNamedWithTheirReason) {
  // A refused card leaves the others standing, so the first case gives one item and one reason.
  // The reason names the card's number, the line of its BEGIN and its name where it has one. The
  // 402 bytes are one for the A, one for the separator and 400 digits; the garbage gets an
  // explicit length because it begins with a zero byte.
  struct Case {
    const char *what;
    int mode;
    std::string input;
    size_t taken;
    std::string rejected;  // the start of the reason, or the fatal line
    bool fatal;
  } cases[] = {
      {"cut short", kTelephoneItems, "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nTEL:1", 1,
       "vCard 2 (line 4, B): cut short", false},
      {"no name", kTelephoneItems, "BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n", 0, "vCard 1 (line 1): no name", false},
      {"a card without employer", kBusinessCards, "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n", 0,
       "vCard 1 (line 1, A): no employer", false},
      {"longer than a record", kTelephoneItems, "BEGIN:VCARD\r\nFN:A\r\nNOTE:x\r\nTEL:" + std::string(400, '1') +
       "\r\nEND:VCARD\r\n", 0, "vCard 1 (line 1, A): its fields take 402 bytes", false},
      {"binary garbage", kTelephoneItems, std::string("\x00\xFF\x12garbage:\x80\x81", 13), 0, "no vCard in it", true},
      {"an iCalendar file", kTelephoneItems, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", 0, "no vCard in it", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ImportReport report;
    EXPECT_EQ(readVcards(c.input, c.mode, FreeTitles{}, &report).size(), c.taken);
    // A fatal line means that the input holds no vCard at all, so there is no single card to name
    // in the refused list.
    if (c.fatal) {
      EXPECT_NE(report.fatal.find(c.rejected), std::string::npos) << report.fatal;
    } else {
      ASSERT_EQ(report.rejected.size(), 1u);
      // rfind with position 0 can match only at the very start, so this asks whether the reason
      // begins with the expected text.
      EXPECT_EQ(report.rejected[0].rfind(c.rejected, 0), 0u) << report.rejected[0];
    }
  }
}

// --- iCalendar ---------------------------------------------------------------------

TEST(IcalendarTest, ScheduleItemsAndHighlightsComeBack) {
  // An empty zone writes times as they stand on the clock, the other ties them to Berlin. Both
  // must come back unchanged when the reader gets the options the writer had.
  for (const char *zone : {"", "Europe/Berlin"}) {
    SCOPED_TRACE(zone);
    CalendarOptions options;
    options.timeZone = zone;
    const OrganizerData schedule = scheduleSample();
    const std::string out = writeCalendar(schedule, options);
    ImportReport report;
    const CalendarRead read = readCalendar(out, kScheduleItems, options, &report);
    expectSameSchedule(read.schedule, schedule.schedule);
    expectNothingAmiss(report);
    // NIGHT SHIFT ends at 02:00 of the next day. That is an end the organizer can hold, so it must
    // not bring the note about events that end on a later day.
    EXPECT_TRUE(report.notes.empty());
    // The same data gives the same file.
    EXPECT_EQ(writeCalendar(schedule, options), out);
    // The zone's rules are written only when the times refer to a zone.
    EXPECT_EQ(out.find("BEGIN:VTIMEZONE") != std::string::npos, *zone != 0);
  }
  const OrganizerData days = highlightSample();
  ImportReport report;
  const CalendarRead read = readCalendar(writeCalendar(days, CalendarOptions{}), kHighlightedDays, {}, &report);
  ASSERT_EQ(read.highlights.size(), 3u);
  // The last day of 2099 shows that a date far ahead passes through both ways.
  EXPECT_TRUE(sameDate(read.highlights[2], Date{2099, 12, 31}));
  expectNothingAmiss(report);
}

// The VTIMEZONE must cover the earliest item, whichever the order: a summer
// item before the zone's first rule would be read an hour late.
TEST(IcalendarTest, ZonedItemsOfEverySeasonComeBack) {
  CalendarOptions berlin;
  berlin.timeZone = "Europe/Berlin";
  OrganizerData data;
  data.mode = kScheduleItems;
  // The earliest date comes last and lies in the summer before the others, so a writer that looked
  // only at the first item would begin the zone's rules too late.
  for (const Date &date : {Date{2027, 7, 1}, Date{2027, 12, 1}, Date{2026, 6, 15}}) {
    ScheduleEntry entry;
    entry.text = "TRAIN";
    entry.date = date;
    entry.startHour = 10, entry.startMinute = 0;
    entry.endHour = 11, entry.endMinute = 30;
    data.schedule.push_back(entry);
  }
  ImportReport report;
  const CalendarRead read = readCalendar(writeCalendar(data, berlin), kScheduleItems, berlin, &report);
  // The items are compared in the order they were given, so neither the writer nor the reader may
  // sort them by date.
  expectSameSchedule(read.schedule, data.schedule);
}

TEST(IcalendarTest, EventsAreWrittenAsCalendarClientsShowThem) {
  const OrganizerData schedule = scheduleSample();
  const std::string out = writeCalendar(schedule, CalendarOptions{});
  // The first line of the text becomes SUMMARY and the rest DESCRIPTION. An alarm at 08:45 for
  // 09:00 gives -PT15M, one at the start gives PT0S. An end of 02:00 after a start of 22:00 is
  // written with the date of the next day.
  for (const char *line : {"DTSTART;VALUE=DATE:20270104", "DTEND;VALUE=DATE:20270105", "DTSTART:20270104T090000",
                           "DTEND:20270104T103000", "SUMMARY:DENTIST", "DESCRIPTION:BRING CARD\\, \"X\"",
                           "TRIGGER:-PT15M", "ACTION:DISPLAY", "CATEGORIES:Marked", "DTSTART:20270105T220000",
                           "DTEND:20270106T020000", "TRIGGER:PT0S"}) {
    EXPECT_NE(out.find(std::string(line) + "\r\n"), std::string::npos) << line;
  }
  CalendarOptions berlin;
  berlin.timeZone = "Europe/Berlin";
  std::string zoned = writeCalendar(schedule, berlin);
  // Takes out CR LF and the blank after it, three bytes, until no fold is left, so that a property
  // is found whole even where the writer broke its line.
  for (size_t fold = zoned.find("\r\n "); fold != std::string::npos; fold = zoned.find("\r\n ")) {
    zoned.erase(fold, 3);
  }
  EXPECT_NE(zoned.find("DTSTART;TZID=Europe/Berlin:20270104T090000\r\n"), std::string::npos);
  EXPECT_NE(zoned.find("TZID:Europe/Berlin\r\n"), std::string::npos);
}

TEST(IcalendarTest, ReadsZonesDurationsAndAlarmsOfOtherClients) {
  // The first event has a UTC start, a duration in place of an end, and two alarms. The second
  // runs over two midnights with an alarm a day ahead. Properties and components the organizer
  // cannot hold are mixed in to see that they are counted.
  const std::string input =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
      "BEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20270610T070000Z\r\nDURATION:PT90M\r\n"
      "SUMMARY:UTC MEETING\r\nLOCATION:ROOM 1\r\nRRULE:FREQ=WEEKLY\r\n"
      "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;RELATED=END:-PT10M\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1H\r\nDESCRIPTION:x\r\nEND:VALARM\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20270611T100000\r\n"
      "DTEND:20270613T100000\r\nSUMMARY:LONG TRIP\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nDESCRIPTION:x\r\nEND:VALARM\r\nEND:VEVENT\r\n"
      "BEGIN:VTODO\r\nUID:3\r\nSUMMARY:A TASK\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  CalendarOptions options;
  options.timeZone = "Europe/Berlin";
  ImportReport report;
  const CalendarRead read = readCalendar(input, kScheduleItems, options, &report);
  ASSERT_EQ(read.schedule.size(), 2u);
  const ScheduleEntry &utc = read.schedule[0];
  EXPECT_EQ(utc.startHour, 9);  // 07:00 UTC is 09:00 in Berlin in summer
  // The 90 minutes of DURATION are added to the start: 09:00 becomes 10:30.
  EXPECT_EQ(utc.endHour * 60 + utc.endMinute, 10 * 60 + 30);
  // The first alarm wins, and RELATED=END counts from 10:30. The second, an hour before the start,
  // would be 08:00 and is dropped with a note.
  EXPECT_EQ(utc.alarmHour * 60 + utc.alarmMinute, 10 * 60 + 20);  // ten minutes before the end
  // An end two days later does not fit the item, so the end is left out and the item itself is
  // kept.
  EXPECT_EQ(read.schedule[1].endHour, -1);
  // One day before the start is 10 June, but an alarm can only be on the item's own day, 11 June,
  // so it is left out too.
  EXPECT_EQ(read.schedule[1].alarmHour, -1);
  EXPECT_EQ(report.unsupported, (std::map<std::string, int>{{"LOCATION", 1}, {"RRULE", 1}, {"VTODO", 1}}));
  // The notes come in the order of the events: one for the first event's second alarm, then two
  // for the second event, its end before its alarm.
  ASSERT_EQ(report.notes.size(), 3u);
  EXPECT_NE(report.notes[0].find("one alarm"), std::string::npos);
  EXPECT_NE(report.notes[1].find("ends on a later day"), std::string::npos);
  EXPECT_NE(report.notes[2].find("alarm is not on the item's day"), std::string::npos);
}

// libical reads "T303000" as 30:30; such an event is refused, not stored
// with a time the organizer cannot hold.
TEST(IcalendarTest, TimesThatAreNoTimeOfDayAreRefused) {
  // An otherwise complete event with a gap before END:VEVENT, so each case differs only in the
  // time lines put there.
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:1\r\nSUMMARY:X\r\n";
  const std::string tail = "END:VEVENT\r\nEND:VCALENDAR\r\n";
  // Each case sets either rejected or note. The one that is set also tells the loop which outcome
  // to expect.
  const struct {
    const char *lines;
    const char *rejected;
    const char *note;
  } cases[] = {
      {"DTSTART:20270105T303000\r\n", "its start is not a time of day", nullptr},
      {"DTSTART:20270105T093000\r\nDTEND:20270105T306000\r\n", "its end is not a time of day", nullptr},
      {"DTSTART:20270105T093000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20270105T250000\r\n"
       "END:VALARM\r\n",
       nullptr, "its alarm is not a time of day"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lines);
    ImportReport report;
    const CalendarRead read = readCalendar(head + c.lines + tail, kScheduleItems, {}, &report);
    // A bad start or end refuses the whole event. A bad alarm costs only the alarm: the item is
    // stored without one and a note says so.
    if (c.rejected != nullptr) {
      EXPECT_TRUE(read.schedule.empty());
      ASSERT_EQ(report.rejected.size(), 1u);
      EXPECT_NE(report.rejected[0].find(c.rejected), std::string::npos) << report.rejected[0];
    } else {
      ASSERT_EQ(read.schedule.size(), 1u);
      EXPECT_EQ(read.schedule[0].alarmHour, -1);
      ASSERT_EQ(report.notes.size(), 1u);
      EXPECT_NE(report.notes[0].find(c.note), std::string::npos) << report.notes[0];
    }
  }
}

TEST(IcalendarTest, FilesWithoutEventsAreRefused) {
  // Two different reasons: the first input is a calendar that merely holds no event, the others
  // are no calendar at all. The garbage has an explicit length of 18, the 15 letters of its first
  // line and three bytes, since one of those is zero.
  struct Case {
    const char *what;
    std::string input;
    const char *fatal;
  } cases[] = {
      {"no VEVENT", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nEND:VCALENDAR\r\n", "no VEVENT"},
      {"a vCard", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n", "not an iCalendar file"},
      {"binary garbage", std::string("BEGIN:VCALENDAR\x00\xFF\xFE", 18), "not an iCalendar file"},
      {"empty", "", "not an iCalendar file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ImportReport report;
    const CalendarRead read = readCalendar(c.input, kScheduleItems, CalendarOptions{}, &report);
    EXPECT_TRUE(read.schedule.empty());
    // The line is searched for the expected words and not compared whole, so other text may stand
    // around them.
    EXPECT_NE(report.fatal.find(c.fatal), std::string::npos) << report.fatal;
  }
}

// --- CSV ----------------------------------------------------------------------------

TEST(CsvTest, EveryModeComesBack) {
  for (const OrganizerData &data : {telephoneSample(), businessSample(), memoSample()}) {
    SCOPED_TRACE(organizerModeName(data.mode));
    ImportReport report;
    // Passing default options leaves the columns to the header line that writeCsv puts first.
    expectSameCards(readCsv(writeCsv(data), data.mode, data.titles, CsvOptions{}, &report).cards, data.cards);
    expectNothingAmiss(report);
  }
  ImportReport report;
  const OrganizerData schedule = scheduleSample();
  expectSameSchedule(readCsv(writeCsv(schedule), kScheduleItems, {}, CsvOptions{}, &report).schedule,
                     schedule.schedule);
  // Called before the highlights are read, so this covers the schedule; for the highlights only
  // their number is checked.
  expectNothingAmiss(report);
  EXPECT_EQ(readCsv(writeCsv(highlightSample()), kHighlightedDays, {}, CsvOptions{}, &report).highlights.size(), 3u);
}

TEST(CsvTest, HeaderQuotingAndLineEnds) {
  OrganizerData data;
  data.mode = kTelephoneItems;
  data.titles = sampleTitles();
  data.cards = {{fields({"A, B", "say \"hi\"", "LINE 1\x8FLINE 2"}), true}};
  // A field is quoted when it holds a comma, a quote or a line break, and its own quotes are
  // doubled. The line break becomes CR LF inside the quotes. Six empty FREE fields lie between
  // ADDRESS and the mark, hence the seven commas.
  EXPECT_EQ(writeCsv(data),
            "NAME,NUMBER,ADDRESS,E-MAIL,BIRTHDAY,HOBBY,MOBILE,FAX,FREE 6,MARK\r\n"
            "\"A, B\",\"say \"\"hi\"\"\",\"LINE 1\r\nLINE 2\",,,,,,,*\r\n");
}

TEST(CsvTest, ColumnsByHeaderByOptionOrInTheModesOrder) {
  const FreeTitles titles = sampleTitles();
  // Without --columns, a first row of known names is the header, whatever its order or case;
  // "Phone" is taken as NUMBER and a FREE field answers to its title. Without a header the cells
  // follow the mode's own order, and a short row leaves the remaining fields empty. A row of
  // commas alone gives no item, and a "-" in --columns drops that cell. For memos each cell of a
  // row is one line.
  struct Case {
    const char *what;
    int mode;
    std::string input;
    std::vector<std::string> columns;
    std::vector<std::string> items;
    std::map<std::string, int> unsupported;
  } cases[] = {
      {"a spreadsheet's header in its own order", kTelephoneItems,
       "e-mail,Name,Phone,Notes\r\nx@y.z,SMITH,555,hello\r\n,,,\r\n", {},
       {fields({"SMITH", "555", "", "x@y.z"})}, {{"column \"Notes\"", 1}}},
      {"--columns, no header", kTelephoneItems, "555;x,SMITH\r\n", {"NUMBER", "NAME"}, {fields({"SMITH", "555;x"})}, {}},
      {"--columns skips a column", kTelephoneItems, "1,SMITH,2\n", {"-", "NAME", "HOBBY"},
       {fields({"SMITH", "", "", "", "", "2"})}, {}},
      {"pqdtool's own quoted lines", kTelephoneItems, "\"SMITH\",\"123\"\r\n\"JONES\",\"\",\"HIGH ST\"\r\n", {},
       {fields({"SMITH", "123"}), fields({"JONES", "", "HIGH ST"})}, {}},
      {"pqdtool's memo lines", kMemos, "\"FIRST\",\"\",\"THIRD\"\r\n", {}, {"FIRST\x8F\x8FTHIRD"}, {}},
      {"pqdtool's business card lines", kBusinessCards, "\"ACME\",\"SMITH\",\"5\"\r\n", {},
       {fields({"ACME", "SMITH", "5"})}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ImportReport report;
    CsvOptions options;
    // An empty list means that no columns were given, which leaves the choice to the reader.
    options.columns = c.columns;
    const OrganizerData read = readCsv(c.input, c.mode, titles, options, &report);
    std::vector<std::string> items;
    for (const CardItem &item : read.cards) items.push_back(item.text);
    EXPECT_EQ(items, c.items);
    // Only a header can name a column that does not belong to the mode. A cell skipped with "-"
    // was left out on request and is not reported.
    EXPECT_EQ(report.unsupported, c.unsupported);
    EXPECT_TRUE(report.rejected.empty());
  }
}

TEST(CsvTest, TheMarkColumnSaysYesOrNo) {
  // Case does not matter, and a lone blank counts as empty and so as no mark.
  const struct {
    const char *value;
    bool marked;
  } cases[] = {{"*", true}, {"1", true}, {"x", true}, {"TRUE", true}, {"yes", true},
               {"", false}, {" ", false}, {"0", false}, {"false", false}, {"No", false}, {"off", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    ImportReport report;
    // Each value is tried on a card and on a schedule item, so both kinds of row must read the
    // column alike.
    const std::string row = std::string("NAME,MARK\r\nSMITH,") + c.value + "\r\n";
    const OrganizerData read = readCsv(row, kTelephoneItems, {}, CsvOptions{}, &report);
    ASSERT_EQ(read.cards.size(), 1u);
    EXPECT_EQ(read.cards[0].marked, c.marked);
    ImportReport scheduleReport;
    const std::string item = std::string("DATE,TEXT,MARK\r\n2027-01-03,LUNCH,") + c.value + "\r\n";
    const OrganizerData schedule = readCsv(item, kScheduleItems, {}, CsvOptions{}, &scheduleReport);
    ASSERT_EQ(schedule.schedule.size(), 1u);
    EXPECT_EQ(schedule.schedule[0].marked, c.marked);
  }
}

TEST(CsvTest, BadRowsAreNamedAndAnOpenQuoteStopsTheReading) {
  ImportReport report;
  // Rows count from the header, which is row 1, so GOOD is row 2 and the row without a name is row
  // 3. The quote opened in row 4 swallows all that follows, the row NEVER included.
  const OrganizerData read =
      readCsv("NAME,NUMBER\r\nGOOD,1\r\n,2\r\n\"OPEN,3\r\nNEVER,4\r\n", kTelephoneItems, {}, CsvOptions{}, &report);
  // Items read before the open quote are kept; the error ends the reading but does not undo it.
  ASSERT_EQ(read.cards.size(), 1u);
  EXPECT_EQ(read.cards[0].text, fields({"GOOD", "1"}));
  ASSERT_EQ(report.rejected.size(), 2u);
  EXPECT_EQ(report.rejected[0], "row 3 (line 3): no NAME");
  EXPECT_EQ(report.rejected[1], "row 4: a quote opened on line 4 is never closed; the rest of the file is not read");
  // An unknown --columns name is refused before anything is read.
  CsvOptions options;
  options.columns = {"NAME", "SHOE SIZE"};
  ImportReport refused;
  // The row itself could be read, so the empty result comes from the unknown name alone.
  EXPECT_TRUE(readCsv("A,1\r\n", kTelephoneItems, {}, options, &refused).cards.empty());
  EXPECT_EQ(refused.fatal, "no column \"SHOE SIZE\" in this mode");
  // A file in the code page of the settings.
  ImportReport codePage;
  CsvOptions cp850;
  cp850.fallbackCharset = "CP850";
  // The byte 0x9A alone is not valid UTF-8, so the file is read in the fallback charset. There it
  // is Ü, which the organizer stores as 0xC4.
  EXPECT_EQ(readCsv("\"M\x9ALLER\"\r\n", kTelephoneItems, {}, cp850, &codePage).cards[0].text, "M\xC4LLER");
}

// --- JSON and text ----------------------------------------------------------------------

TEST(JsonTest, EveryModeComesBackWithEveryField) {
  for (const OrganizerData &data : {telephoneSample(), businessSample(), memoSample()}) {
    SCOPED_TRACE(organizerModeName(data.mode));
    ImportReport report;
    // Titles are handed to the reader as well, so that a field written with its title finds its
    // way back.
    expectSameCards(readJson(writeJson(data), data.mode, data.titles, &report).cards, data.cards);
    expectNothingAmiss(report);
  }
  ImportReport report;
  const OrganizerData schedule = scheduleSample();
  expectSameSchedule(readJson(writeJson(schedule), kScheduleItems, {}, &report).schedule, schedule.schedule);
  EXPECT_EQ(readJson(writeJson(highlightSample()), kHighlightedDays, {}, &report).highlights.size(), 3u);
  // One report has gathered both the schedule and the highlights, so this one call covers the two
  // reads.
  expectNothingAmiss(report);
  const std::string out = writeJson(telephoneSample());
  // The file says which title each FREE field had.
  EXPECT_NE(out.find("\"FREE 1\": \"E-MAIL\""), std::string::npos);
  // The 0x8F of the record is an ordinary line break in JSON, written as its escape.
  EXPECT_NE(out.find("\"ADDRESS\": \"1 HIGH ST\\nSPRINGFIELD\""), std::string::npos);
}

TEST(JsonTest, BadJsonIsRefused) {
  // A fatal line stops the whole file, and then rejected is nullptr. An empty fatal with a reason
  // in rejected means that the file was read and its one item refused. A missing "mode" is
  // accepted, but one that differs from the mode asked for is not.
  struct Case {
    std::string input;
    const char *fatal;
    const char *rejected;
  } cases[] = {
      {"{\"items\": [", "not JSON", nullptr},
      {"[1, 2]", "JSON without an \"items\" list", nullptr},
      {"{\"mode\": \"memo\", \"items\": []}", "the items are of mode \"memo\", not \"telephone\"", nullptr},
      {"{\"items\": [{\"NAME\": 5}]}", "", "item 1: a field that is not a string"},
      {"{\"items\": [{\"NUMBER\": \"5\"}]}", "", "item 1: no NAME"},
  };
  for (const Case &c : cases) {
    ImportReport report;
    EXPECT_TRUE(readJson(c.input, kTelephoneItems, {}, &report).cards.empty());
    // Compared whole, so the cases with a refused item also prove that no fatal line was set.
    EXPECT_EQ(report.fatal, c.fatal);
    if (c.rejected != nullptr) {
      ASSERT_EQ(report.rejected.size(), 1u);
      EXPECT_EQ(report.rejected[0], c.rejected);
    }
  }
}

TEST(MemoTextTest, AMemoIsItsLines) {
  const OrganizerData memos = memoSample();
  const std::string text = writeMemoText(memos.cards[0]);
  // Each 0x8F becomes a line end and one more closes the last line. The two in a row before the
  // eggs leave an empty line.
  EXPECT_EQ(text, "SHOPPING:\nMILK, BREAD\n\n\"EGGS\"\n");
  CardItem back;
  std::string why;
  int changes = 0;
  ASSERT_TRUE(readMemoText(text, &back, &why, &changes));
  // The line end added after the last line is taken off again, so the text is the same and has no
  // empty line at its end.
  EXPECT_EQ(back.text, memos.cards[0].text);
  // Line ends alone hold no text, so the file is refused and why gets the reason.
  EXPECT_FALSE(readMemoText("\n\n", &back, &why, &changes));
  EXPECT_EQ(why, "an empty memo");
}

// --- Identity -------------------------------------------------------------------------

TEST(UidTest, ContentGivesTheUidAndAlikeItemsDiffer) {
  OrganizerData data = telephoneSample();
  // Taken before the changes below, as the reference each of them is held against.
  const std::vector<std::string> before = itemUids(data);
  // The mark and the place do not change an item's UID; its text does.
  std::swap(data.cards[0], data.cards[2]);
  data.cards[1].marked = !data.cards[1].marked;
  data.cards[3].text += "X";
  const std::vector<std::string> after = itemUids(data);
  // After the swap, place 0 holds the item that was at place 2, and its UID has moved with it.
  EXPECT_EQ(after[0], before[2]);
  // Only the mark of this item was turned over.
  EXPECT_EQ(after[1], before[1]);
  EXPECT_NE(after[3], before[3]);
  // Items alike still get UIDs of their own, the same in every export.
  data.cards.push_back(data.cards[0]);
  const std::vector<std::string> twins = itemUids(data);
  EXPECT_NE(twins[0], twins.back());
  // What tells twins apart must come from the data itself; a random part would change here from
  // one call to the next.
  EXPECT_EQ(itemUids(data), twins);
  // A set drops duplicates, so equal sizes mean that no two items share a UID.
  EXPECT_EQ(std::set<std::string>(twins.begin(), twins.end()).size(), twins.size());
  // 32 hexadecimal digits and four hyphens. The version digit opens the third group: eight digits,
  // a hyphen, four digits and a hyphen come before it, which makes its index 14.
  EXPECT_EQ(twins[0].size(), 36u);
  EXPECT_EQ(twins[0][14], '8');  // a version 8 UUID
}

// --- The fuzz targets' seeds --------------------------------------------------------

// Every seed the vCard and CSV fuzzers start from gives items, so a reader
// change that stops taking one shows here and not only in a fuzz campaign.
TEST(FormatSeedsTest, EverySeedGivesItems) {
  const std::filesystem::path corpus = std::filesystem::path(PQD_SOURCE_DIR) / "tests/fuzz/corpus";
  int seeds = 0;
  for (const char *target : {"vcard_read", "csv_read"}) {
    for (const auto &entry : std::filesystem::directory_iterator(corpus / target)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses keep this from being parsed as the declaration of a function.
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ImportReport report;
      size_t items = 0;
      if (std::string(target) == "vcard_read") {
        items = readVcards(bytes, kTelephoneItems, FreeTitles{}, &report).size();
      } else {
        // The first byte of a CSV seed is read as a selector below, so a seed must have at least
        // that one.
        ASSERT_FALSE(bytes.empty());
        CsvOptions options;
        // The low seven bits choose the mode from 1 to 5 and the high bit says whether columns are
        // given. 0x82 has 2 in its low bits, so it means mode 3 with columns; the CSV text begins
        // at the second byte.
        const int mode = 1 + (bytes[0] & 0x7F) % 5;
        if (bytes[0] & 0x80) options.columns = fuzzitems::fuzzColumns(mode);
        const OrganizerData read = readCsv(bytes.substr(1), mode, FreeTitles{}, options, &report);
        // The mode decides which of the three lists is filled, so their sum counts the items
        // whichever it is.
        items = read.cards.size() + read.schedule.size() + read.highlights.size();
      }
      EXPECT_EQ(report.fatal, "");
      EXPECT_GT(items, 0u);
      ++seeds;
    }
  }
  // Keeps the test from passing on directories that are empty or have lost their seeds, where the
  // loop would check nothing.
  EXPECT_GE(seeds, 8);
}
