// The formats against a real data set: a mode exported and imported into an
// empty directory gives the same items, and the same bytes in every file
// when the records were in display order; imported items are stored as
// typed ones are (order, group heads, the alarm clash rule).
#include <functional>

#include "formats/csv.h"
#include "formats/data_set_items.h"
#include "formats/icalendar.h"
#include "formats/json_items.h"
#include "formats/memo_text.h"
#include "formats/vcard.h"
#include "formats_fixture.h"
#include "schedule/calendar_file.h"
#include "store/file_names.h"
#include "store_fixture.h"

using namespace formatstest;
using namespace storetest;

namespace {

// Indexed by the mode number, which starts at 1, so the first row stays empty. The highlighted
// days have one file instead of two, and the nullptr beside it tells the comparison loop to skip
// that place.
const char *const kFilesOfMode[6][2] = {
    {}, {"PQDTOOL.TEL", "PQDTOOL.TMK"}, {"PQDTOOL.BSI", "PQDTOOL.BMK"}, {"PQDTOOL.MEM", "PQDTOOL.MMK"},
    {"PQDTOOL.SCH", "PQDTOOL.SMK"}, {"PQDTOOL.CAL", nullptr}};

// Binary mode keeps each byte as it is on disk. A file that cannot be opened reads as no bytes, so
// a file absent from both directories compares as equal.
Bytes fileBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Converter = std::function<OrganizerData(const OrganizerData &, ImportReport *)>;

// One round trip under test: the modes the format can carry, and the function that writes the data
// and reads it back in one step.
struct Format {
  const char *name;
  std::vector<int> modes;
  Converter through;  // exported and read back
};

// The converters are kept after this function has returned, so those that use cardsOnly capture it
// by value; a reference to the local lambda would dangle.
std::vector<Format> formats() {
  // The vCard and memo readers give back only cards, so the mode and the titles are put round them
  // again from the data that was exported.
  auto cardsOnly = [](const OrganizerData &d, std::vector<CardItem> cards) {
    OrganizerData out;
    out.mode = d.mode;
    out.titles = d.titles;
    out.cards = std::move(cards);
    return out;
  };
  return {
      {"vcard", {kTelephoneItems, kBusinessCards},
       [=](const OrganizerData &d, ImportReport *r) { return cardsOnly(d, readVcards(writeVcards(d), d.mode, d.titles, r)); }},
      {"ical", {kScheduleItems, kHighlightedDays},
       [](const OrganizerData &d, ImportReport *r) {
         // The same options go to the writer and the reader. With another zone on the reading side
         // the clock times could shift and no longer match.
         CalendarOptions options;
         options.timeZone = "Europe/Berlin";
         const CalendarRead read = readCalendar(writeCalendar(d, options), d.mode, options, r);
         OrganizerData out;
         out.mode = d.mode;
         out.schedule = read.schedule;
         out.highlights = read.highlights;
         return out;
       }},
      {"csv", {kTelephoneItems, kBusinessCards, kMemos, kScheduleItems, kHighlightedDays},
       [](const OrganizerData &d, ImportReport *r) { return readCsv(writeCsv(d), d.mode, d.titles, CsvOptions{}, r); }},
      {"json", {kTelephoneItems, kBusinessCards, kMemos, kScheduleItems, kHighlightedDays},
       [](const OrganizerData &d, ImportReport *r) { return readJson(writeJson(d), d.mode, d.titles, r); }},
      {"text", {kMemos},
       [=](const OrganizerData &d, ImportReport *r) {
         // A memo file holds one memo, so each item makes its own trip. A memo that is not read
         // back is left out here, and the missing item then shows when the two directories are
         // compared.
         std::vector<CardItem> memos;
         for (const CardItem &memo : d.cards) {
           CardItem back;
           std::string why;
           if (readMemoText(writeMemoText(memo), &back, &why, &r->replacedCharacters)) {
             back.marked = memo.marked;  // a text file has no mark
             memos.push_back(back);
           }
         }
         return cardsOnly(d, memos);
       }},
  };
}

// The highlights are the default case, so a new mode needs its own case here or it would be tested
// with highlighted days.
OrganizerData sampleOf(int mode) {
  switch (mode) {
    case kTelephoneItems: return telephoneSample();
    case kBusinessCards: return businessSample();
    case kMemos: return memoSample();
    case kScheduleItems: return scheduleSample();
    default: return highlightSample();
  }
}

class FormatsDataSetTest : public StoreTest {
 protected:
  // Creates the directory and points the store at it. Whatever is stored or read afterwards goes
  // there until the next call, so the order of these calls decides which directory a step works
  // on.
  void use(const char *directory) {
    std::filesystem::create_directories(root / directory);
    dosSetDataDirectory((root / directory).c_str());
  }
};

}  // namespace

TEST_F(FormatsDataSetTest, ExportAndImportIntoAnEmptyDirectoryGiveTheSameFiles) {
  for (const Format &format : formats()) {
    for (int mode : format.modes) {
      SCOPED_TRACE(std::string(format.name) + " " + organizerModeName(mode));
      // Storing adds to the items already there, so what the previous format or mode left would
      // mix with this round's items.
      std::filesystem::remove_all(root / "a");
      std::filesystem::remove_all(root / "b");
      use("a");
      StoreOutcome outcome;
      ASSERT_EQ(storeModeItems(sampleOf(mode), &outcome), 0);
      // The streamed element is evaluated only when the check fails, and then the list holds at
      // least one entry.
      ASSERT_TRUE(outcome.refused.empty()) << outcome.refused[0];
      OrganizerData exported;
      ASSERT_EQ(readModeItems(mode, &exported), 0);
      // The titles are set from the sample, so the names the formats write do not hang on a title
      // file in the directory.
      exported.titles = sampleOf(mode).titles;
      ImportReport report;
      const OrganizerData imported = format.through(exported, &report);
      EXPECT_TRUE(report.rejected.empty()) << report.rejected[0];
      EXPECT_EQ(report.fatal, "");
      use("b");
      ASSERT_EQ(storeModeItems(imported, &outcome), 0);
      OrganizerData again;
      ASSERT_EQ(readModeItems(mode, &again), 0);
      // The JSON text contains the titles too, so they must be alike for the comparison to speak
      // about the items alone.
      again.titles = exported.titles;
      EXPECT_EQ(writeJson(again), writeJson(exported));  // the same items, every field
      for (const char *file : kFilesOfMode[mode]) {
        if (file != nullptr) {
          EXPECT_EQ(fileBytes(root / "b" / file), fileBytes(root / "a" / file)) << file;
        }
      }
    }
  }
}

TEST_F(FormatsDataSetTest, ImportedItemsAreStoredAsTypedOnes) {
  use("a");
  // Business cards out of order: each takes its place, the group heads follow.
  OrganizerData cards;
  // The input order is BETA, ACME Z, ACME A, so all three have to move or make room for another.
  cards.mode = kBusinessCards;
  cards.cards = {{fields({"BETA", "B"}), false}, {fields({"ACME", "Z"}), false}, {fields({"ACME", "A"}), true}};
  StoreOutcome outcome;
  ASSERT_EQ(storeModeItems(cards, &outcome), 0);
  EXPECT_EQ(outcome.stored, 3);
  ASSERT_GE(open(kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK"), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"ACME|A", "ACME|Z", "BETA|B"}));
  // A group is a run of cards with the same employer: the first ACME card opens one, the second
  // ACME card does not, and BETA opens the next.
  EXPECT_EQ(groupHeadFlag(0), 1);
  EXPECT_EQ(groupHeadFlag(1), 0);
  EXPECT_EQ(groupHeadFlag(2), 1);
  // The marked card came in last and now stands first, so its mark has moved with it.
  EXPECT_EQ(markFlag(0), 1);
  closeStore();
  // Two alarms at one time of one day: the second is refused, the rest stored.
  OrganizerData schedule = scheduleSample();
  // A copy of the DENTIST item, with its date and its alarm at 08:45. Only the text and the start
  // change, so the alarm is what the refusal must come from.
  ScheduleEntry clash = schedule.schedule[1];
  clash.text = "CLASH";
  clash.startHour = 7;
  schedule.schedule.push_back(clash);
  ASSERT_EQ(storeModeItems(schedule, &outcome), 0);
  // Five of the six entries. The count is that of this call alone, as the three cards stored
  // before are not in it.
  EXPECT_EQ(outcome.stored, 5);
  ASSERT_EQ(outcome.refused.size(), 1u);
  EXPECT_EQ(outcome.refused[0], "2027-01-04 CLASH: another item of that day has its alarm at 08:45");
  // Highlights go into the months they belong to, with those already there.
  OrganizerData days = highlightSample();
  ASSERT_EQ(storeModeItems(days, &outcome), 0);
  days.highlights = {Date{2027, 1, 2}};
  ASSERT_EQ(storeModeItems(days, &outcome), 0);
  OrganizerData read;
  ASSERT_EQ(readModeItems(kHighlightedDays, &read), 0);
  // Three days from the sample and one more. 2 January sorts between 1 January and 14 February, so
  // it is found at index 1.
  ASSERT_EQ(read.highlights.size(), 4u);
  EXPECT_TRUE(sameDate(read.highlights[1], Date{2027, 1, 2}));
}

TEST_F(FormatsDataSetTest, TitlesComeFromTheTitleFile) {
  use("a");
  // Two blocks of 192 bytes, the Telephone's first and the business cards' second, each with room
  // for six titles of 32 bytes.
  Bytes titles(384, 0);
  std::memcpy(titles.data() + 192, "E-MAIL", 6);             // Business card, FREE 1
  std::memcpy(titles.data() + 192 + 2 * 32, "HOBBY   ", 8);  // FREE 3, blanks behind it
  titles[0] = 0xFF;                                         // the Telephone has none
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before readFreeTitles opens it.
  std::ofstream(root / "a" / "PQDTOOL.NAM", std::ios::binary).write(reinterpret_cast<const char *>(titles.data()), 384);
  FreeTitles read;
  ASSERT_EQ(readFreeTitles(kBusinessCards, &read), 0);
  // A title ends before its zero bytes and loses the blanks behind it, and a place holding only
  // zeros reads as an empty title.
  EXPECT_EQ(read.title[0], "E-MAIL");
  EXPECT_EQ(read.title[1], "");
  EXPECT_EQ(read.title[2], "HOBBY");
  ASSERT_EQ(readFreeTitles(kTelephoneItems, &read), 0);
  EXPECT_EQ(read.title[0], "");
}
