// pqdutil's export and import without the command line: files and
// directories of items in and out of a data set, the report on standard
// error, and bad input that stores nothing wrongly and loses nothing.
#include <cstdio>

#include "formats/data_set_items.h"
#include "formats/transfer.h"
#include "formats_fixture.h"
#include "store_fixture.h"

using namespace formatstest;
using namespace storetest;

namespace {

// Calls exportItems and importItems directly on a data set in a data directory under root, and
// checks the exit code, both output streams and what the store holds afterwards. A request carries
// mode, format and paths; run hands the call two temporary streams and returns the text written to
// them; the telephone items are read back through the store for comparison. Input files and vdirs
// lie beside the data directory, so they don't mix with the data set's files. The base fixture's
// SetUp has to run before the data directory is made.
class TransferTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    std::filesystem::create_directories(root / "data");
    dosSetDataDirectory((root / "data").c_str());
  }

  struct Run {
    int code;
    std::string out, err;
  };
  Run run(const std::function<int(std::FILE *, std::FILE *)> &call) {
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    // Braced initializers are evaluated left to right, so the call has finished writing before
    // either stream is read.
    Run result{call(out, err), read(out), read(err)};
    std::fclose(out);
    std::fclose(err);
    return result;
  }
  static std::string read(std::FILE *file) {
    // The call leaves the stream at its end. Going back to the start is also what lets a stream
    // that was just written be read.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    return text;
  }
  Run exportMode(int mode, const std::string &format, const std::string &file, const std::string &vdir = "") {
    ExportRequest request;
    request.mode = mode;
    request.format = format;
    request.outputFile = file;
    request.vdir = vdir;
    return run([&](std::FILE *out, std::FILE *err) { return exportItems(request, out, err); });
  }
  Run importMode(int mode, const std::string &format, const std::string &source, bool dryRun = false) {
    ImportRequest request;
    request.mode = mode;
    request.format = format;
    request.source = source;
    request.dryRun = dryRun;
    return run([&](std::FILE *out, std::FILE *err) { return importItems(request, out, err); });
  }
  void writeFile(const std::string &name, const std::string &content) {
    // Binary mode keeps the \r\n of the samples as written. The temporary stream closes at the end
    // of the statement, so the import that follows sees the whole content.
    std::ofstream(root / name, std::ios::binary) << content;
  }
  std::string path(const std::string &name) { return (root / name).string(); }
  std::vector<std::string> telephoneItems() {
    OrganizerData data;
    // EXPECT and not ASSERT: a fatal assertion needs a function that returns void.
    EXPECT_EQ(readModeItems(kTelephoneItems, &data), 0);
    std::vector<std::string> texts;
    for (const CardItem &card : data.cards) texts.push_back(card.text);
    return texts;
  }
};

}  // namespace

TEST_F(TransferTest, AVdirOfContactsGoesOutAndComesBack) {
  StoreOutcome outcome;
  ASSERT_EQ(storeModeItems(telephoneSample(), &outcome), 0);
  // Read back from the store, not taken from the sample, so the later comparison is between two
  // reads of the same kind.
  const std::vector<std::string> before = telephoneItems();
  Run exported = exportMode(kTelephoneItems, "vcard", "", path("vdir"));
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  size_t files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(root / "vdir")) {
    EXPECT_EQ(entry.path().extension(), ".vcf");
    ++files;
  }
  EXPECT_EQ(files, before.size());
  // Into an empty data set: the same items, and a report of what was stored.
  std::filesystem::remove_all(root / "data");
  std::filesystem::create_directories(root / "data");
  Run imported = importMode(kTelephoneItems, "vcard", path("vdir"));
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(imported.out, "5 items stored, 0 skipped\n");
  // Without the title file every FREE field still comes back to its own field.
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(telephoneItems(), before);
}

TEST_F(TransferTest, ADryRunShowsWhatWouldBeStoredAndStoresNothing) {
  StoreOutcome outcome;
  OrganizerData one;
  one.mode = kTelephoneItems;
  one.cards = {{fields({"KEPT", "1"}), false}};
  ASSERT_EQ(storeModeItems(one, &outcome), 0);
  // The header counts as row 1, so the item without a NAME is reported as row 3. The * in the MARK
  // column comes out in front of the listed item.
  writeFile("in.csv", "NAME,NUMBER,MARK\r\nNEW,2,*\r\n,3,\r\n");
  Run dry = importMode(kTelephoneItems, "csv", path("in.csv"), true);
  ASSERT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, "*\tNEW\t2\n1 item would be stored, 1 skipped\n");
  EXPECT_EQ(dry.err, "pqdutil import: " + path("in.csv") + ": row 3 (line 3): no NAME; skipped\n");
  EXPECT_EQ(telephoneItems(), (std::vector<std::string>{fields({"KEPT", "1"})}));
}

TEST_F(TransferTest, BadInputStoresNothingAndLosesNothing) {
  StoreOutcome outcome;
  ASSERT_EQ(storeModeItems(telephoneSample(), &outcome), 0);
  const std::vector<std::string> before = telephoneItems();
  const Bytes dataBefore = get("data/PQDTOOL.TEL");
  std::string garbage;
  uint32_t seed = 7;
  // A fixed seed gives the same 100000 bytes on each run. The product wraps at 32 bits and bits 16
  // to 23 become the byte: from 7 the seed goes to 3429651764, whose byte is 108.
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 1103515245 + 12345;
    garbage.push_back(static_cast<char>(seed >> 16));
  }
  std::string big;
  big.reserve(50u << 20);
  while (big.size() < (50u << 20)) big += "NOT A VCARD LINE, JUST TEXT\r\n";
  struct Case {
    const char *what;
    int mode;
    const char *format;
    std::string content;
    // An import that merely skips a broken item ends with 0, as with the truncated vCard and the
    // open quote. Content in which no item can be found at all ends with 1.
    int code;
    std::string err;  // a line the report must hold
  } cases[] = {
      {"a truncated vCard", kTelephoneItems, "vcard", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:HALF", 0,
       "vCard 1 (line 1, HALF): cut short: no END:VCARD; skipped"},
      {"iCalendar without VEVENT", kScheduleItems, "ical", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n", 1,
       "no VEVENT in it: nothing to import; nothing was stored"},
      {"binary garbage as vCard", kTelephoneItems, "vcard", garbage, 1, "no vCard in it"},
      {"binary garbage as JSON", kTelephoneItems, "json", garbage, 1, "not JSON; nothing was stored"},
      {"a 50 MB file", kTelephoneItems, "vcard", big, 1, "no vCard in it (no BEGIN:VCARD line); nothing was stored"},
      {"a CSV with a quote left open", kTelephoneItems, "csv", "\"OPEN,1\r\nNEXT,2\r\n", 0,
       "row 1: a quote opened on line 1 is never closed; the rest of the file is not read; skipped"},
  };
  // The data set is not renewed between cases, so a stray write in one of them would also show in
  // those after it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("bad", c.content);
    Run result = importMode(c.mode, c.format, path("bad"));
    EXPECT_EQ(result.code, c.code) << result.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(telephoneItems(), before);
  }
  // Compares the raw bytes too, since a rewritten file could still give back equal items.
  EXPECT_EQ(get("data/PQDTOOL.TEL"), dataBefore);
  EXPECT_FALSE(exists("data/PQDTOOL.SCH"));
  // A file that is not there, a format the mode has no use for.
  EXPECT_EQ(importMode(kTelephoneItems, "vcard", path("none.vcf")).code, 1);
  // The file exists here, so 2 stands for the unfit pair of mode and format, as against the 1 for
  // a source that is not there.
  EXPECT_EQ(importMode(kTelephoneItems, "ical", path("bad")).code, 2);
  EXPECT_EQ(exportMode(kScheduleItems, "vcard", "").code, 2);
  EXPECT_EQ(exportMode(kMemos, "text", path("memo.txt")).code, 2);
}
