// An organizer change written into a vdir file: only what the organizer gave
// is replaced, everything else stays byte for byte.
#include <gtest/gtest.h>

#include "formats/content_lines.h"
#include "sync/component_tree.h"
#include "sync/property_merge.h"

namespace {

// Lets the cases be written with plain \n while the merge gets the CRLF line ends of vCard and
// iCalendar. Each \n gains a \r, also the one inside a folded line, so "\n MjM0" becomes "\r\n
// MjM0". Text passed in must not hold CRLF already, or its \r would be doubled.
std::string crlf(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// One three-way merge. The current text is the vdir file with whatever the phone or server put
// there; before and after are the organizer's item in our own writing, ahead of its change and
// following it. The merge uses before to tell which lines of the current text are the organizer's,
// and after for what they become. What before does not account for belongs to the other side and
// must survive.
struct MergeCase {
  const char *name;
  // A property in before but not in after was taken off: the first case loses its MARKED category
  // that way. One in after only is new, such as the mark in the second case, which goes in just
  // ahead of END.
  const char *current, *before, *after, *expected;
};

TEST(SyncMerge, OnlyTheOrganizersPropertiesAreReplaced) {
  // Categories are merged value by value, not line by line. Taking the mark from "Friends,MArked"
  // leaves "Friends", so case is ignored, and "Work, Marked " leaves "Work", so blanks around a
  // value are too. When a list is rewritten, several lines become one: "Friends,A\" and
  // "B\,C,MARKED" give "Friends,A\\,B\,C", with the lone backslash doubled and the escaped comma
  // left alone. A list whose mark did not change, as in the last case, keeps its text.
  const MergeCase cases[] = {
      {"a contact from a phone",
       "BEGIN:VCARD\nVERSION:3.0\nUID:abc\nFN:ANNA BELL\nN:BELL;ANNA;;;\nTEL;TYPE=voice:111\n"
       "TEL;TYPE=work:999\nitem1.EMAIL:anna@example.org\nEMAIL:second@example.org\nURL:https://example.org/\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\n"
       " MjM0NTY3ODk=\nCATEGORIES:Friends,MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA BELL\nN:BELL;ANNA;;;\nTEL;TYPE=voice:111\nCATEGORIES:MARKED\n"
       "END:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA BELL-SMITH\nN:BELL-SMITH;ANNA;;;\nTEL;TYPE=voice:222\n"
       "END:VCARD\n",
       "BEGIN:VCARD\nVERSION:3.0\nUID:abc\nFN:ANNA BELL-SMITH\nN:BELL-SMITH;ANNA;;;\nTEL;TYPE=voice:222\n"
       "TEL;TYPE=work:999\nitem1.EMAIL:anna@example.org\nEMAIL:second@example.org\nURL:https://example.org/\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\n"
       " MjM0NTY3ODk=\nCATEGORIES:Friends\nEND:VCARD\n"},
      {"a server that wrote parameters its own way",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\ntel;type=\"VOICE\":111\nNOTE:phone's own\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nTEL;TYPE=voice:111\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nTEL;TYPE=voice:112\nCATEGORIES:MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nTEL;TYPE=voice:112\nNOTE:phone's own\nCATEGORIES:MARKED\n"
       "END:VCARD\n"},
      {"an appointment with an alarm of the phone's own",
       "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//phone//EN\nBEGIN:VEVENT\nUID:e1\nDTSTAMP:20270101T000000Z\n"
       "DTSTART:20270105T090000\nDTEND:20270105T100000\nSUMMARY:DENTIST\nLOCATION:High St\n"
       "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nDESCRIPTION:DENTIST\nEND:VALARM\n"
       "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-P1D\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//pqdtool//EN\nBEGIN:VEVENT\nUID:e1\nDTSTAMP:20270101T000000Z\n"
       "DTSTART:20270105T090000\nDTEND:20270105T100000\nSUMMARY:DENTIST\n"
       "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nDESCRIPTION:DENTIST\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//pqdtool//EN\nBEGIN:VEVENT\nUID:e1\nDTSTAMP:20270102T000000Z\n"
       "DTSTART:20270105T093000\nDTEND:20270105T103000\nSUMMARY:DENTIST\n"
       "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT30M\nDESCRIPTION:DENTIST\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//phone//EN\nBEGIN:VEVENT\nUID:e1\nDTSTAMP:20270102T000000Z\n"
       "DTSTART:20270105T093000\nDTEND:20270105T103000\nSUMMARY:DENTIST\nLOCATION:High St\n"
       "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-P1D\nEND:VALARM\n"
       "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT30M\nDESCRIPTION:DENTIST\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n"},
      // The text was read from DESCRIPTION alone; written anew as SUMMARY,
      // it must not be there twice.
      {"an event whose text is only its DESCRIPTION",
       "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//phone//EN\nBEGIN:VEVENT\nUID:e2\nDTSTART:20270105T090000\n"
       "DESCRIPTION:DENTIST\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//pqdtool//EN\nBEGIN:VEVENT\nUID:e2\nDTSTART:20270105T090000\n"
       "SUMMARY:DENTIST\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//pqdtool//EN\nBEGIN:VEVENT\nUID:e2\nDTSTART:20270105T090000\n"
       "SUMMARY:DENTIST\nCATEGORIES:Marked\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//phone//EN\nBEGIN:VEVENT\nUID:e2\nDTSTART:20270105T090000\n"
       "SUMMARY:DENTIST\nCATEGORIES:Marked\nEND:VEVENT\nEND:VCALENDAR\n"},
      // The address is read from the first ADR: ours must stay ahead of the
      // phone's own addresses, even when one of them equals ours.
      {"an unchanged address kept ahead of the phone's other addresses",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA\nADR:;;1 HIGH ST;;;;\nADR:;;2 WORK RD;;;;\n"
       "ADR:;;1 HIGH ST;;;;\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA\nADR:;;1 HIGH ST;;;;\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA\nADR:;;1 HIGH ST;;;;\nCATEGORIES:MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA\nADR:;;1 HIGH ST;;;;\nADR:;;2 WORK RD;;;;\n"
       "ADR:;;1 HIGH ST;;;;\nCATEGORIES:MARKED\nEND:VCARD\n"},
      {"a changed address ahead of the phone's own form of the old one",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nADR:1 HIGH ST\nFN:ANNA\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA\nADR:;;1 HIGH ST;;;;\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA\nADR:;;2 LOW ST;;;;\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:ANNA\nADR:;;2 LOW ST;;;;\nADR:1 HIGH ST\nEND:VCARD\n"},
      // The organizer's time is written against our rules; a zone of the same
      // TZID with others would leave the reader to pick either.
      {"a zone of the phone's own under our TZID",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTIMEZONE\nTZID:Europe/Berlin\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:e3\n"
       "DTSTART;TZID=Europe/Berlin:20271231T230000\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\n"
       "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\nDTSTART:19700101T000000\nEND:STANDARD\nEND:VTIMEZONE\n"
       "BEGIN:VEVENT\nUID:e3\n"
       "DTSTART;TZID=Europe/Berlin:20271231T230000\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\n"
       "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\nDTSTART:19700101T000000\nEND:STANDARD\nEND:VTIMEZONE\n"
       "BEGIN:VEVENT\nUID:e3\n"
       "DTSTART;TZID=Europe/Berlin:20271231T230000\nCATEGORIES:Marked\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\n"
       "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\nDTSTART:19700101T000000\nEND:STANDARD\nEND:VTIMEZONE\n"
       "BEGIN:VEVENT\nUID:e3\n"
       "DTSTART;TZID=Europe/Berlin:20271231T230000\nCATEGORIES:Marked\nEND:VEVENT\nEND:VCALENDAR\n"},
      {"a mark taken off that the phone wrote in its own case",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:Friends,MArked\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:Friends\nEND:VCARD\n"},
      {"a mark taken off that the phone wrote with blanks around it",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e5\nDTSTART:20270105T093000\nSUMMARY:TRAIN\n"
       "CATEGORIES:Work, Marked \nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e5\nDTSTART:20270105T093000\nSUMMARY:TRAIN\n"
       "CATEGORIES:Marked\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e5\nDTSTART:20270105T093000\nSUMMARY:TRAIN\n"
       "END:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e5\nDTSTART:20270105T093000\nSUMMARY:TRAIN\n"
       "CATEGORIES:Work\nEND:VEVENT\nEND:VCALENDAR\n"},
      // A value's own lone backslash at the end must not escape the comma
      // that joins it to the next.
      {"a category ending in a lone backslash, then the mark",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:X\\\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:X\\\\,MARKED\nEND:VCARD\n"},
      {"two lines of categories, the first ending in a lone backslash",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:Friends,A\\\nCATEGORIES:B\\,C,MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nCATEGORIES:Friends,A\\\\,B\\,C\nEND:VCARD\n"},
      // An event has its end as DTEND or as DURATION, never both.
      {"an end the phone wrote as a DURATION",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e4\nDTSTART:20270105T093000\nDURATION:PT2H\n"
       "SUMMARY:TRAIN\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e4\nDTSTART:20270105T093000\nDTEND:20270105T113000\n"
       "SUMMARY:TRAIN\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e4\nDTSTART:20270105T093000\nDTEND:20270105T113000\n"
       "SUMMARY:TRAIN\nCATEGORIES:Marked\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e4\nDTSTART:20270105T093000\nDTEND:20270105T113000\n"
       "SUMMARY:TRAIN\nCATEGORIES:Marked\nEND:VEVENT\nEND:VCALENDAR\n"},
      {"an end taken off that the phone wrote as a DURATION",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e4\nDTSTART:20270105T093000\nDURATION:PT2H\n"
       "SUMMARY:TRAIN\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e4\nDTSTART:20270105T093000\nDTEND:20270105T113000\n"
       "SUMMARY:TRAIN\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e4\nDTSTART:20270105T093000\n"
       "SUMMARY:TRAIN\nEND:VEVENT\nEND:VCALENDAR\n",
       "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e4\nDTSTART:20270105T093000\n"
       "SUMMARY:TRAIN\nEND:VEVENT\nEND:VCALENDAR\n"},
      {"nothing changed",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nTEL:1\nCATEGORIES:X,MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nTEL:1\nCATEGORIES:MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nTEL:1\nCATEGORIES:MARKED\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:4.0\nUID:abc\nFN:A\nTEL:1\nCATEGORIES:X,MARKED\nEND:VCARD\n"},
  };
  // The DURATION cases rest on the end being worked out: 09:30 plus PT2H is 11:30, the DTEND in
  // before, so the phone's DURATION stands for the organizer's end. It is replaced by DTEND when
  // the event is written with an end, even an unchanged one, and goes altogether when after has
  // none. Matching by property name alone would leave it standing beside the new DTEND, or keep an
  // end the organizer took off.
  for (const MergeCase &c : cases) {
    // Declared inside the loop so that no case can pass on the text left by the one before.
    std::string merged, problem;
    // A refused merge ends the whole test here, so the cases after it are not run; a wrong text
    // below is only noted and the loop goes on.
    ASSERT_TRUE(pqdsync::mergeOrganizerChange(crlf(c.current), crlf(c.before), crlf(c.after), &merged, &problem))
        << c.name << ": " << problem;
    // The whole text is compared, so the order of lines counts as well. The changed alarm, -PT30M,
    // comes after the phone's AUDIO alarm because the old one is taken out and the new one added
    // at the end of the event. The changed address, 2 LOW ST, has to stand ahead of the phone's
    // "ADR:1 HIGH ST", although that line came before FN in the current text.
    EXPECT_EQ(merged, crlf(c.expected)) << c.name;
  }
}

TEST(SyncMerge, AFileThatIsNotAnItemIsRefused) {
  // Passed as both before and after, so there is no change to carry over: the file has to be
  // refused for its own sake, not because of what would be written into it.
  const std::string ours = crlf("BEGIN:VCARD\nVERSION:4.0\nFN:A\nEND:VCARD\n");
  // In turn: a card without its END, a property outside any component, a line without a colon, and
  // a well-formed calendar that has no item and is not the card the organizer's side holds.
  for (const char *bad : {"BEGIN:VCARD\nFN:A\n", "FN:A\n", "BEGIN:VCARD\nFN A\nEND:VCARD\n",
                          "BEGIN:VCALENDAR\nEND:VCALENDAR\n"}) {
    std::string merged, problem;
    EXPECT_FALSE(pqdsync::mergeOrganizerChange(crlf(bad), ours, ours, &merged, &problem)) << bad;
    EXPECT_FALSE(problem.empty());
  }
}

// Lines are folded at 75 bytes, not characters, and a fold must not fall between the bytes of one
// UTF-8 character.
TEST(SyncContentLines, FoldingKeepsCharactersWhole) {
  // "NOTE:" and 69 letters make 74 bytes. The next character takes two, bytes 75 and 76, so it
  // would cross the limit and the fold has to come one byte early.
  std::string text = "NOTE:" + std::string(69, 'a') + "\xC3\x9C" + "\xC3\x9C";
  std::string folded = foldLine(text);
  EXPECT_EQ(folded, "NOTE:" + std::string(69, 'a') + "\r\n \xC3\x9C\xC3\x9C");
  std::vector<std::unique_ptr<pqdsync::Component>> parsed;
  std::string problem;
  // The folded line is wrapped in a card because parseComponents reads whole components.
  ASSERT_TRUE(pqdsync::parseComponents("BEGIN:VCARD\r\n" + folded + "\r\nEND:VCARD\r\n", &parsed, &problem));
  // BEGIN and END are not among the parts, so the first part is the NOTE. Its value comes back
  // unfolded; substr(5) skips "NOTE:".
  EXPECT_EQ(parsed[0]->parts[0].line.value, text.substr(5));
}

// A phone's vCard 2.1 with a byte order mark and a quoted-printable value
// cut by a soft line break: its lines are read as the import reads them,
// and written back as they stood.
TEST(SyncContentLines, AVCard21IsReadAsTheImportReadsIt) {
  // The second half of the NOTE starts with "=20", not with a blank, so plain unfolding would not
  // join it. It belongs to the first half only because the encoding is quoted-printable and that
  // half ends in "=".
  const std::string lines =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:first=\r\n=20second\r\n"
      "TEL;CELL:123\r\nEND:VCARD\r\n";
  std::vector<std::unique_ptr<pqdsync::Component>> parsed;
  std::string problem;
  // The three bytes in front are the UTF-8 byte order mark. If they were not skipped, the first
  // line would not read as BEGIN:VCARD.
  ASSERT_TRUE(pqdsync::parseComponents("\xEF\xBB\xBF" + lines, &parsed, &problem)) << problem;
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0]->name, "VCARD");
  // VERSION, NOTE and TEL: the two lines of the NOTE count as one part.
  ASSERT_EQ(parsed[0]->parts.size(), 3u);
  // The soft break is gone but "=20" is still encoded: the identity joins lines and does not
  // decode the value.
  EXPECT_EQ(parsed[0]->parts[1].line.identity(), "NOTE;ENCODING=QUOTED-PRINTABLE:first=20second");
  EXPECT_EQ(parsed[0]->parts[2].line.identity(), "TEL;CELL:123");
  // The parts must keep their text as read beside the joined form, or the soft break could not
  // come back here. The byte order mark does not.
  EXPECT_EQ(pqdsync::formatComponents(parsed), lines);
}

}  // namespace
