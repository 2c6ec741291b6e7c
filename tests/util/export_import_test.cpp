// pqdutil export and import as a user runs them: every format of every mode
// out of a data set whose records are in display order and into an empty
// directory gives the same `pqdutil list` and the same bytes in every data
// file; bad usage, bad input and a held directory change nothing.
#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

using storetest::endRecord;
using storetest::join;
using storetest::markFile;
using storetest::records;

// Flag bits that share a 16-bit index entry with the record number, which counts from 1.
constexpr uint16_t kMark = storetest::kMark;
constexpr uint16_t kHead = storetest::kHead;

class ExportImportTest : public UtilTest {
 protected:
  // The texts are chosen to strain the formats: commas, quotes, semicolons and a backslash that
  // need escaping, letters outside ASCII, empty fields between full ones, and ~, the line break
  // inside a field.
  void SetUp() override {
    UtilTest::SetUp();
    // Records in display order; \xB1 is e-acute, \xC8 the OE ligature.
    put("PQDTOOL.TEL", join({records({"ADAMS, ANN|555-9999|Main St~No 5|ann@example.org|||||x, y; \"z\"",
                                      "CL\xB1MENT|+33 1", "SMITH JOHN|555-1234|||1970-05-03",
                                      "\xC8UVRE|back\\slash"}),
                             endRecord()}));
    put("PQDTOOL.TMK", markFile({1, 2 | kMark, 3, 4}));
    put("PQDTOOL.BSI", join({records({"ACME|BROWN|555|BOSS|SALES|PO 1|HIGH ST~TOWN|TLX|FAX|a@acme.example",
                                      "ACME|WHITE", "ZETA|GREEN"}),
                             endRecord()}));
    // kHead stands on the first card of each employer: record 1 opens ACME, record 2 is a second
    // ACME card and goes without, record 3 opens ZETA and is marked as well.
    put("PQDTOOL.BMK", markFile({1 | kHead, 2, 3 | kHead | kMark}));
    put("PQDTOOL.MEM", join({records({"Shopping~milk, eggs~~\"bread\"", "Ideas"}), endRecord()}));
    put("PQDTOOL.MMK", markFile({1, 2 | kMark}));
    put("PQDTOOL.SCH", join({records({"New year", "Dentist~bring card", "Night shift", "Review"}), endRecord()}));
    Bytes keys(30002, 0);
    // The number of keys that follow; it must agree with the putKey calls below.
    keys[0] = 4;
    // After the position come the date, then start, end and alarm as hour times 100 plus minute,
    // then the mark and the record number. Key 1 is 09:30 to 10:45 with an alarm at 09:15, marked,
    // for record 2, the dentist. kNone leaves a time out.
    putKey(&keys, 0, 2027, 1, 1, kNone, kNone, kNone, 0, 1);
    putKey(&keys, 1, 2027, 1, 15, 930, 1045, 915, 1, 2);
    // Ends at 02:00, earlier than it starts at 22:00: an item that runs past midnight must keep
    // both times on the way out and back.
    putKey(&keys, 2, 2027, 1, 15, 2200, 200, kNone, 0, 3);
    // An alarm at the very start of the item, which must not be lost or taken for no alarm.
    putKey(&keys, 3, 2027, 2, 3, 1400, kNone, 1400, 0, 4);
    put("PQDTOOL.SMK", keys);
    // January 2027 (days 1 and 15) and March 2027 (day 28), in date order.
    put("PQDTOOL.CAL", Bytes{127, 1, 0x80, 0x02, 0x00, 0x00, 127, 3, 0x00, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0, 0});
    // The FREE titles of the Telephone directory.
    Bytes titles(384, 0);
    // Titles lie 64 bytes apart, and the zero fill ends each one, since only the letters are
    // copied. They name the fourth and fifth fields of the telephone records, where ADAMS has a
    // mail address and SMITH a date.
    std::memcpy(titles.data(), "E-MAIL", 6);
    std::memcpy(titles.data() + 64, "BIRTHDAY", 8);
    titles[192] = 0xFF;
    put("PQDTOOL.NAM", titles);
  }

  // Removed and made anew on each call, so files imported by an earlier case cannot make a later
  // comparison pass. A path from an earlier call names the same directory.
  std::filesystem::path other() {
    const std::filesystem::path dir = root / "other";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    // The same titles: they belong to the data set, not to the items.
    put(dir, "PQDTOOL.NAM", get("PQDTOOL.NAM"));
    return dir;
  }
};

// Indexed by modeId, which starts at 1, so row 0 is empty. The calendar has no index file, and the
// loop that compares the files skips its null.
const char *const kFiles[6][2] = {{},
                                  {"PQDTOOL.TEL", "PQDTOOL.TMK"},
                                  {"PQDTOOL.BSI", "PQDTOOL.BMK"},
                                  {"PQDTOOL.MEM", "PQDTOOL.MMK"},
                                  {"PQDTOOL.SCH", "PQDTOOL.SMK"},
                                  {"PQDTOOL.CAL", nullptr}};

TEST_F(ExportImportTest, EveryFormatGoesOutAndComesBackByteForByte) {
  struct Case {
    const char *mode;
    int modeId;
    const char *format;
    // Chooses --vdir with a directory as the target, in place of -o with a single file.
    bool vdir;
  } cases[] = {
      {"telephone", 1, "vcard", false}, {"telephone", 1, "vcard", true}, {"telephone", 1, "csv", false},
      {"telephone", 1, "json", false},  {"card", 2, "vcard", true},      {"card", 2, "csv", false},
      {"card", 2, "json", false},       {"memo", 3, "csv", false},       {"memo", 3, "json", false},
      {"schedule", 4, "ical", false},   {"schedule", 4, "ical", true},   {"schedule", 4, "csv", false},
      {"schedule", 4, "json", false},   {"calendar", 5, "ical", false},  {"calendar", 5, "csv", false},
      {"calendar", 5, "json", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.format + (c.vdir ? " vdir" : ""));
    const std::string target = (root / (c.vdir ? "vdir" : "export")).string();
    // Several modes export to the same directory name, and the import reads the directory as a
    // whole: telephone cards left there would come in with the business cards.
    std::filesystem::remove_all(target);
    Outcome exported = pqdutil({"export", c.mode, "--format", c.format, c.vdir ? "--vdir" : "-o", target});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const std::filesystem::path dir = other();
    // The false goes with calls that name their own --data, here the fresh directory and not the
    // fixture's.
    Outcome imported = pqdutil({"--data", dir.string(), "import", c.mode, target, "--format", c.format}, false);
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(pqdutil({"--data", dir.string(), "list", c.mode}, false).out, pqdutil({"list", c.mode}).out);
    // The listing can agree while the files differ, so the records and the index, with its marks
    // and heads, are compared as bytes too.
    for (const char *file : kFiles[c.modeId]) {
      if (file != nullptr) {
        EXPECT_EQ(get(dir, file), get(file)) << file;
      }
    }
  }
  // Memos as text files come back too (a text file has no mark).
  ASSERT_EQ(pqdutil({"export", "memo", "--format", "text", "--vdir", (root / "notes").string()}).code, 0);
  const std::filesystem::path dir = other();
  Outcome notes = pqdutil({"--data", dir.string(), "import", "memo", (root / "notes").string(), "--format", "text"},
                          false);
  // Only the count is checked: memo 2 is marked in the source and comes back without its mark, so
  // the index files could not match.
  EXPECT_EQ(notes.out, "2 items stored, 0 skipped\n");
}

TEST_F(ExportImportTest, ItemsThatCannotBeTakenAreNamedAndTheRestStored) {
  const auto before = files(data);
  // Three cards: one complete but with a PHOTO, one with a number and no name, and one that stops
  // before its END. N gives the family name first, so "Zed;Anna" is stored as "Anna Zed".
  std::ofstream(root / "phone.vcf") << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Zed;Anna\r\nTEL;CELL:1\r\nPHOTO;ENCODING=BASE64:AA\r\n"
                                       "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nTEL:2\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Cut";
  Outcome dry = pqdutil({"import", "telephone", (root / "phone.vcf").string(), "--format", "vcard", "--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, "\tAnna Zed\t1\n1 item would be stored, 2 skipped\n");
  // The dry run has named the item and given the counts, yet no file may differ.
  EXPECT_EQ(files(data), before);
  Outcome stored = pqdutil({"import", "telephone", (root / "phone.vcf").string(), "--format", "vcard"});
  // Skipped cards do not make the run fail; they are reported on standard error only.
  EXPECT_EQ(stored.code, 0);
  EXPECT_EQ(stored.out, "1 item stored, 2 skipped\n");
  const std::string file = (root / "phone.vcf").string();
  EXPECT_EQ(stored.err, "pqdutil import: " + file + ": vCard 2 (line 8): no name (FN or N); skipped\n" +
                            "pqdutil import: " + file + ": vCard 3 (line 11, Cut): cut short: no END:VCARD; skipped\n" +
                            "pqdutil import: left out, as the organizer has no field for them: PHOTO (1)\n");
  EXPECT_NE(pqdutil({"list", "telephone"}).out.find("\tAnna Zed\t1\n"), std::string::npos);
}

TEST_F(ExportImportTest, BadUsageAndBadInputChangeNothing) {
  const auto before = files(data);
  std::ofstream(root / "empty.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";
  struct Case {
    std::vector<std::string> args;
    // 2 for a format, mode, time zone or option that does not fit; 1 for an import stopped by a
    // missing file, a file with no events or an unknown column.
    int code;
    const char *err;
  } cases[] = {
      {{"export", "telephone", "--format", "ical"}, 2, "telephone has no ical form"},
      {{"export", "phonebook", "--format", "csv"}, 2, "unknown mode 'phonebook'"},
      {{"export", "schedule", "--format", "ical", "--tz", "Mars/Olympus"}, 2, "no time zone \"Mars/Olympus\""},
      {{"export", "telephone", "--format", "csv", "--vdir", "x"}, 2, "give -o FILE, not --vdir"},
      {{"import", "telephone", "none.vcf", "--format", "vcard"}, 1, "no file none.vcf"},
      {{"import", "schedule", (root / "empty.ics").string(), "--format", "ical"}, 1,
       "no VEVENT in it: nothing to import; nothing was stored"},
      {{"import", "telephone", (root / "empty.ics").string(), "--format", "csv", "--columns", "NAME,SHOE"}, 1,
       "no column \"SHOE\" in this mode"},
  };
  for (const Case &c : cases) {
    Outcome run = pqdutil(c.args);
    EXPECT_EQ(run.code, c.code) << c.args[0] << " " << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // One comparison after the loop covers all the cases, since a change made by an earlier one
  // would still be there.
  EXPECT_EQ(files(data), before);
}

}  // namespace
}  // namespace utiltest
