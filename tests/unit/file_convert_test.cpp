// FILE CONVERT without its screens: the fixed-width reader and its character
// tables, the quoted writer, memo titles, the file name rules, and both
// conversions against a real data set on a temporary directory.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frame/settings.h"
#include "output/file_convert.h"
#include "store_fixture.h"

using namespace storetest;

namespace {

std::vector<std::pair<int, int>> messages;
void recordMessage(int message, int count) { messages.emplace_back(message, count); }

int cancelAfter = -1;  // cancel when this many more checks have passed
bool cancelCheck() { return cancelAfter >= 0 && cancelAfter-- == 0; }

std::string str(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// A quoted line split into its fields (the test's own reading of the format).
std::vector<std::string> quotedFields(const std::string &line) {
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < line.size() && line[at] == '"') {
    size_t close = line.find('"', at + 1);
    fields.push_back(line.substr(at + 1, close - at - 1));
    at = close + 2;  // past the quote and the comma (or CR)
  }
  return fields;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// The fixed-width line of some fields, each padded to its width.
std::string fixedWidth(const std::vector<std::string> &fields, const std::vector<int> &lengths) {
  std::string out;
  for (size_t k = 0; k < fields.size(); ++k) {
    std::string f = fields[k];
    f.resize(static_cast<size_t>(lengths[k] - 1), ' ');
    out += f;
  }
  return out;
}

ItemLengths lengthsOf(const std::vector<int> &values) {
  ItemLengths lengths;
  for (size_t k = 0; k < values.size(); ++k) {
    lengths.length[k] = static_cast<int16_t>(values[k]);
  }
  return lengths;
}

class FileConvertTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    resetFileConvert();
    convertHooks.message = recordMessage;
    convertHooks.cancelRequested = cancelCheck;
    messages.clear();
    cancelAfter = -1;
  }

  void openTelephone() { ASSERT_GE(open(kStoreCards, "PQDTOOL.TEL", "PQDTOOL.TMK"), 0); }
  void openMemo() { ASSERT_GE(open(kStoreCards, "PQDTOOL.MEM", "PQDTOOL.MMK"), 0); }

  int import(const std::string &content, int mode, const ItemLengths &lengths, int titles = 0) {
    put("IN.PRN", Bytes(content.begin(), content.end()));
    ConvertResult result;
    int status = importTextFile("IN.PRN", mode, lengths, titles, &result);
    lastResult = result;
    return status;
  }
  std::string exportAll(int mode, int titles = 0) {
    ConvertResult result;
    EXPECT_EQ(exportTextFile("OUT.PRN", mode, nullptr, 0, titles, &result), 0);
    return str(get("OUT.PRN"));
  }
  ItemLengths telephoneDefaults() {
    ItemLengths lengths;
    defaultItemLengths(kModeTelephone, &lengths);
    return lengths;
  }
  ConvertResult lastResult;
};

TEST_F(FileConvertTest, LengthTableDefaultsAndBounds) {
  ItemLengths lengths;
  defaultItemLengths(kModeBusinessCard, &lengths);
  EXPECT_EQ(usedFieldCount(lengths, kModeBusinessCard), 9);
  EXPECT_EQ(lengthSum(lengths, kModeBusinessCard), 240);
  defaultItemLengths(kModeMemo, &lengths);
  EXPECT_EQ(usedFieldCount(lengths, kModeMemo), 0);
  EXPECT_FALSE(itemLengthsAcceptable(lengths, kModeMemo, 0));
  struct Case {
    std::vector<int> values;
    int mode, titles;
    bool acceptable;
  } cases[] = {
      {{240, 145}, kModeTelephone, 0, true},        // 385
      {{240, 146}, kModeTelephone, 0, false},       // 386
      {{100, 93}, kModeMemo, 1, true},              // 193 with titles
      {{100, 94}, kModeMemo, 1, false},
      {{100, 94}, kModeMemo, 0, true},
      {{0, 50}, kModeTelephone, 0, false},          // fields end at the first 0
      {{10, 0, 240, 240}, kModeTelephone, 0, true},  // ... so the later ones do not count
  };
  for (const Case &c : cases) {
    EXPECT_EQ(itemLengthsAcceptable(lengthsOf(c.values), c.mode, c.titles), c.acceptable) << c.values[0] << ","
                                                                                            << c.values[1];
  }
}

TEST_F(FileConvertTest, ImportTablesOfTheFiveCodePages) {
  struct Case {
    int characterCode;
    uint8_t byte, internal;
  } cases[] = {
      {1, 0x82, 0xB1},  // 437 e acute
      {1, 0x9B, 0xCF},  // 437 cent
      {1, 0xE1, 0xCD},  // 437 sharp s
      {1, 0xB0, 0x00},  // 437 a shade: no such character
      {2, 0xB5, 0xA0},  // 850 A acute
      {2, 0x9D, 0xCC},  // 850 O stroke
      {3, 0x84, 0xD5},  // 860 a tilde
      {3, 0x8B, 0xA7},  // 860: the table's own choice
      {4, 0x85, 0xB5},  // 863 a grave
      {4, 0x97, 0xB4},  // 863: the table's own choice
      {5, 0x9B, 0xDC},  // 865 o stroke
      {5, 0x97, 0xB4},  // 865: the table's own choice
  };
  for (const Case &c : cases) {
    EXPECT_EQ(importTable(c.characterCode)[c.byte - 0x80], c.internal)
        << "code page " << c.characterCode << " byte " << int(c.byte);
  }
}

TEST_F(FileConvertTest, ImportedAccentsFollowTheCharacterCodeSetting) {
  openTelephone();
  // The same bytes mean different letters in 437 and 860.
  const std::string line = fixedWidth({"JOS\x82 \x8B", "1"}, {32, 32}) + "\r\n";
  systemSettings.characterCode = 1;
  ASSERT_EQ(import(line, kModeTelephone, telephoneDefaults()), 0);
  systemSettings.characterCode = 3;
  ASSERT_EQ(import(line, kModeTelephone, telephoneDefaults()), 0);
  // 437: 0x82 e acute, 0x8B i diaeresis; 860: 0x82 e acute, 0x8B the table's I grave.
  EXPECT_EQ(shown(), (std::vector<std::string>{"JOS\xB1 \xA7|1", "JOS\xB1 \xD2|1"}));
}

// A file that is valid UTF-8 and holds more than ASCII is read as UTF-8
// whatever the code page setting; any other file keeps the code page.
TEST_F(FileConvertTest, UTF8FilesAreReadAsUTF8) {
  systemSettings.characterCode = 1;
  struct Case {
    const char *what;
    std::string content;
    std::vector<std::string> items;
    int utf8, replaced;
  } cases[] = {
      {"UTF-8: widths count characters", "M\xC3\x9CLLER  7\r\n", {"M\xC4LLER|7"}, 1, 0},
      {"the same name in code page 437", "M\x9ALLER  7\r\n", {"M\xC4LLER|7"}, 0, 0},
      {"a combining accent is composed first", "Jose\xCC\x81    1\r\n", {"Jos\xB1|1"}, 1, 0},
      {"a byte order mark takes no column", "\xEF\xBB\xBF" "ABCDEFGH1\r\n", {"ABCDEFGH|1"}, 1, 0},
      {"letters the set lacks: nearest plain ones, else ?",
       "\xC5\x81\xC3\xB3" "d\xC5\xBA    2\r\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD    3\r\n\xE2\x98\x83\r\n",
       {"?", "Ivan|3", "L\xB3" "dz|2"}, 1, 7},
      // Private Use code points stand for record bytes in the exports of the
      // formats; a FILE CONVERT item takes only those that are characters.
      {"Private Use bytes: characters kept, the rest ?",
       "\xEE\x81\x81\xEE\x80\x81\xEE\x82\x8E\xEE\x80\x80\xEE\x81\x9F\xEE\x82\xB3  5\r\n", {"A????\xB3|5"}, 1, 4},
      {"one bad sequence: the whole file in the code page", "\xC3\x9C\r\n\x9A\xC3\r\n", {"\xC4", "\xDD"}, 0, 0},
      {"what follows an end-of-file mark is not looked at", "\xC3\x9C\r\n\x1A\x9A", {"\xC4"}, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    openTelephone();
    ASSERT_EQ(import(c.content, kModeTelephone, lengthsOf({9, 10})), 0);
    EXPECT_EQ(shown(), c.items);
    EXPECT_EQ(lastResult.utf8, c.utf8);
    EXPECT_EQ(lastResult.replaced, c.replaced);
    closeStore();
    std::filesystem::remove(root / "PQDTOOL.TEL");
    std::filesystem::remove(root / "PQDTOOL.TMK");
  }
}

TEST_F(FileConvertTest, FixedWidthLinesOfTheTelephoneDefaults) {
  openTelephone();
  const std::string name(31, 'N');
  const std::string text =
      fixedWidth({name, "  555-1234 ", "MAIN STREET 1"}, {32, 32, 80}) + "IGNORED BEYOND\r\n" +  // full line
      "SHORT\r\n" +                                                                          // later fields empty
      fixedWidth({"  ", "NO NAME"}, {32, 32}) + "\r\n" +                                      // skipped
      "\r\n" +                                                                               // empty: skipped
      "LF\x01ONLY" + std::string(26, ' ') + "9\n" +                                          // LF alone, control dropped
      "A_`\x7F" "B";                                                                         // no final line end
  ASSERT_EQ(import(text, kModeTelephone, telephoneDefaults()), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"AB", "LFONLY|9", name + "|555-1234|MAIN STREET 1", "SHORT"}));
  EXPECT_EQ(lastResult.stored, 4);
  EXPECT_EQ(lastResult.skipped, 2);
  EXPECT_TRUE(messages.empty());
}

TEST_F(FileConvertTest, BusinessCardsNeedEmployerAndName) {
  ASSERT_GE(open(kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK"), 0);
  ItemLengths lengths;
  defaultItemLengths(kModeBusinessCard, &lengths);
  const std::string text = fixedWidth({"ACME", "SMITH", "555"}, {32, 32, 12}) + "\r\n" +
                           fixedWidth({"ACME", ""}, {32, 32}) + "\r\n" + fixedWidth({"", "JONES"}, {32, 32}) + "\r\n";
  ASSERT_EQ(import(text, kModeBusinessCard, lengths), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"ACME|SMITH|555"}));
  EXPECT_EQ(lastResult.skipped, 2);
}

TEST_F(FileConvertTest, BadInputFilesImportWhatMakesSenseAndNothingElse) {
  std::string garbage;
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245 + 12345;
    garbage += static_cast<char>((seed >> 16) & 0xFF);
  }
  struct Case {
    const char *what;
    std::string content;
    int maxItems;
  } cases[] = {
      {"0 bytes", "", 0},
      {"binary garbage", garbage, 20000},
      {"one enormous line", std::string(2000000, 'Z'), 1},
      {"only an end-of-file mark", "\x1A" "AFTER\r\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    openTelephone();
    EXPECT_EQ(import(c.content, kModeTelephone, telephoneDefaults()), 0);
    EXPECT_LE(itemStore.itemCount, c.maxItems);
    // Whatever was stored is a clean item: organizer characters only.
    for (int p = 0; p < itemStore.itemCount; ++p) {
      uint8_t copy[384];
      ASSERT_EQ(readItem(copy, recordNumber(p) - 1, 384), 0);
      for (int i = 0; i < textLength(copy, 0); ++i) {
        const uint8_t b = copy[i];
        EXPECT_TRUE((b >= 0x20 && b < 0x7F && b != 0x5F && b != 0x60) || b == 0x8E || (b >= 0xA0 && b <= 0xF7))
            << int(b);
      }
    }
    closeStore();
    std::filesystem::remove(root / "PQDTOOL.TEL");
    std::filesystem::remove(root / "PQDTOOL.TMK");
  }
}

TEST_F(FileConvertTest, TheEnormousLineGivesItsFirstColumns) {
  openTelephone();
  ASSERT_EQ(import(std::string(200000, 'Z') + "\r\nNEXT\r\n", kModeTelephone, telephoneDefaults()), 0);
  const std::string z31(31, 'Z');
  EXPECT_EQ(shown(), (std::vector<std::string>{"NEXT", z31 + "|" + z31 + "|" + std::string(79, 'Z')}));
}

TEST_F(FileConvertTest, ImportStopsAtCapacityWithDataFullAndKeepsWhatCameBefore) {
  openTelephone();
  itemStore.itemLimit = 3;
  ASSERT_EQ(import("A\r\nB\r\nC\r\nD\r\nE\r\n", kModeTelephone, telephoneDefaults()), -1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{kConvertDataFull, 0}}));
  // The data set on disk holds the three as well.
  saveStore();
  closeStore();
  openTelephone();
  EXPECT_EQ(itemStore.itemCount, 3);
}

// The import finds each new Telephone item's place from the names it keeps;
// the directory must come out as appendItem alone makes it.
TEST_F(FileConvertTest, ImportedItemsStandWhereTheStoresOwnSearchPutsThem) {
  const std::string longName(40, 'L');
  const std::vector<std::string> existing = {"SMITH|1", longName + "B|2", "M\xB1LLER|3"};
  const std::vector<std::string> imported = {longName + "A|4", "SMITH|5", longName + "B|6", "ADAMS|7", "Z|8",
                                             longName + "C|9", "SMITH|10", "A|11", "M\xB1LLER|12"};
  ASSERT_GE(open(kStoreCards, "EXPECTED.TEL", "EXPECTED.TMK"), 0);
  for (const std::string &item : existing) append(item);
  for (const std::string &item : imported) append(item);
  const std::vector<std::string> expected = shown();
  std::vector<int> expectedRecords;
  for (int p = 0; p < itemStore.itemCount; ++p) expectedRecords.push_back(recordNumber(p));
  closeStore();

  openTelephone();
  for (const std::string &item : existing) append(item);
  std::string text;
  for (const std::string &item : imported) {
    const size_t bar = item.find('|');
    std::string name = item.substr(0, bar);
    std::replace(name.begin(), name.end(), '\xB1', '\x82');  // the organizer's e acute is 82h in 437
    text += fixedWidth({name, item.substr(bar + 1)}, {80, 10}) + "\r\n";
  }
  ASSERT_EQ(import(text, kModeTelephone, lengthsOf({80, 10})), 0);
  EXPECT_EQ(shown(), expected);
  std::vector<int> records;
  for (int p = 0; p < itemStore.itemCount; ++p) records.push_back(recordNumber(p));
  EXPECT_EQ(records, expectedRecords);
}

// Many lines at a time, and the files end as storing each line by itself
// leaves them, byte for byte: equal names, names longer than the kept
// prefix, a data file that goes on behind its end record.
TEST_F(FileConvertTest, AnImportWritesTheFilesThatStoringEachLineWould) {
  const std::string longName(40, 'L');
  std::vector<std::string> names;
  for (int i = 0; i < 2 * kAppendBatchRecords + 50; ++i) {
    const int k = (i * 37) % 97;
    names.push_back((k % 5 == 0 ? longName : std::string()) + "N" + std::to_string(k));
  }
  auto startingSet = [&](const char *data, const char *mark) {
    ASSERT_GE(open(kStoreCards, data, mark), 0);
    // The deleted items' records stay behind the end record, further than
    // the import reaches.
    for (int i = 0; i < 500; ++i) {
      append("OLD" + std::to_string(100 + i) + "|" + std::to_string(i), i < 20 ? 1 : 0);
    }
    ASSERT_EQ(deleteUnmarkedItems(), 0);
    ASSERT_EQ(itemStore.itemCount, 20);
  };
  startingSet("EXPECTED.TEL", "EXPECTED.TMK");
  for (const std::string &name : names) {
    append(name + "|555");
  }
  closeStore();
  startingSet("PQDTOOL.TEL", "PQDTOOL.TMK");
  std::string text;
  for (const std::string &name : names) {
    text += fixedWidth({name, "555"}, {80, 10}) + "\r\n";
  }
  ASSERT_EQ(import(text, kModeTelephone, lengthsOf({80, 10})), 0);
  EXPECT_EQ(lastResult.stored, static_cast<int>(names.size()));
  closeStore();
  EXPECT_EQ(get("PQDTOOL.TEL"), get("EXPECTED.TEL"));
  EXPECT_EQ(get("PQDTOOL.TMK"), get("EXPECTED.TMK"));
}

// In the secret area a fresh directory, whose file ends at its end record,
// gets the same files too (there the last line of each batch goes in by
// itself, after the batch has an end record behind it).
TEST_F(FileConvertTest, ASecretAreaImportWritesTheFilesThatStoringEachLineWould) {
  std::vector<std::string> names;
  for (int i = 0; i < 2 * kAppendBatchRecords + 50; ++i) {
    names.push_back("N" + std::to_string((i * 37) % 97));
  }
  setSecretSwitch(1);
  setScrambleKey(0x5C);
  ASSERT_GE(open(kStoreCards, "EXPECTED.TEL", "EXPECTED.TMK"), 0);
  for (const std::string &name : names) {
    append(name + "|555");
  }
  closeStore();
  ASSERT_GE(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 0);
  std::string text;
  for (const std::string &name : names) {
    text += fixedWidth({name, "555"}, {80, 10}) + "\r\n";
  }
  ASSERT_EQ(import(text, kModeTelephone, lengthsOf({80, 10})), 0);
  EXPECT_EQ(lastResult.stored, static_cast<int>(names.size()));
  closeStore();
  EXPECT_EQ(get("PQD@SEC.TEL"), get("EXPECTED.TEL"));
  EXPECT_EQ(get("PQD@SEC.TMK"), get("EXPECTED.TMK"));
}

// Business cards go in many at a time too, with their group head flags:
// employers shared by many lines and by the cards stored before, equal
// names, employers and names longer than what the keys hold.
TEST_F(FileConvertTest, ABusinessCardImportWritesTheFilesThatStoringEachLineWould) {
  const std::string longText(20, 'L');
  std::vector<std::pair<std::string, std::string>> cards;
  for (int i = 0; i < 2 * kAppendBatchRecords + 50; ++i) {
    const int e = (i * 7) % 23;
    const int k = (i * 37) % 97;
    cards.push_back({(e % 4 == 0 ? longText : std::string()) + "E" + std::to_string(e),
                     (k % 5 == 0 ? longText : std::string()) + "N" + std::to_string(k)});
  }
  auto startingSet = [&](const char *data, const char *mark) {
    ASSERT_GE(open(kStoreBusinessCards, data, mark), 0);
    for (int i = 0; i < 300; ++i) {
      append("E" + std::to_string(i % 30) + "|OLD" + std::to_string(i), i < 40 ? 1 : 0);
    }
    ASSERT_EQ(deleteUnmarkedItems(), 0);
    ASSERT_EQ(itemStore.itemCount, 40);
  };
  startingSet("EXPECTED.BSI", "EXPECTED.BMK");
  for (const auto &card : cards) {
    append(card.first + "|" + card.second);
  }
  closeStore();
  startingSet("PQDTOOL.BSI", "PQDTOOL.BMK");
  std::string text;
  for (const auto &card : cards) {
    text += fixedWidth({card.first, card.second}, {40, 40}) + "\r\n";
  }
  // A few writes of the data file for each batch, where storing line by
  // line takes two a line: the 200th is never made.
  ASSERT_EQ(dosAddFaults("PQDTOOL.BSI:write:200:denied"), 0);
  ASSERT_EQ(import(text, kModeBusinessCard, lengthsOf({40, 40})), 0);
  EXPECT_EQ(dosFaultsFired(), 0);
  dosClearFaults();
  EXPECT_EQ(lastResult.stored, static_cast<int>(cards.size()));
  closeStore();
  EXPECT_EQ(get("PQDTOOL.BSI"), get("EXPECTED.BSI"));
  EXPECT_EQ(get("PQDTOOL.BMK"), get("EXPECTED.BMK"));
}

// The lines are stored kAppendBatchRecords at a time, with two writes of the
// mark file for each batch: a failed one stores nothing of its batch, and
// every batch before it stays.
TEST_F(FileConvertTest, AFailedMarkFileWriteStoresNothingOfItsBatch) {
  const int lines = 2 * kAppendBatchRecords + 10;
  std::string text;
  std::vector<std::string> firstBatch = {"M|0"};
  for (int i = 0; i < lines; ++i) {
    const std::string name = "N" + std::to_string(10000 + (i * 7919) % lines);
    text += name + "\r\n";
    if (i < kAppendBatchRecords) {
      firstBatch.push_back(name);
    }
  }
  std::sort(firstBatch.begin(), firstBatch.end());
  for (int failing : {3, 4}) {
    SCOPED_TRACE("mark file write " + std::to_string(failing));
    std::filesystem::remove(root / "PQDTOOL.TEL");
    std::filesystem::remove(root / "PQDTOOL.TMK");
    openTelephone();
    append("M|0");
    dosAddFaults(("PQDTOOL.TMK:write:" + std::to_string(failing) + ":denied").c_str());
    EXPECT_EQ(import(text, kModeTelephone, telephoneDefaults()), -1);
    dosClearFaults();
    EXPECT_EQ(shown(), firstBatch);
    EXPECT_EQ(lastResult.stored, kAppendBatchRecords);
    saveStore();
    closeStore();
    openTelephone();
    EXPECT_EQ(itemStore.repaired, 0);
    EXPECT_EQ(shown(), firstBatch);
    closeStore();
  }
}

// A delete whose record move the disk refused leaves the last record in
// the end record's slot, where a batch puts its first item.
TEST_F(FileConvertTest, AnImportAfterADeleteThatCouldNotMoveItsRecordKeepsEveryItem) {
  openTelephone();
  for (const char *text : {"A|1", "B|2", "C|3"}) {
    append(text);
  }
  dosAddFaults("PQDTOOL.TEL:write:1:denied:persist");
  ASSERT_EQ(deleteItem(0), 0);
  dosClearFaults();
  ASSERT_EQ(itemStore.movePending, 1);
  ASSERT_EQ(import("D\r\nE\r\n", kModeTelephone, telephoneDefaults()), 0);
  const std::vector<std::string> expected = {"B|2", "C|3", "D", "E"};
  EXPECT_EQ(shown(), expected);
  ASSERT_EQ(saveStore(), 0);
  closeStore();
  openTelephone();
  EXPECT_EQ(itemStore.repaired, 0);
  EXPECT_EQ(shown(), expected);
}

TEST_F(FileConvertTest, EscEndsAnImportAfterTheLineInHand) {
  openTelephone();
  cancelAfter = 1;  // two lines pass, the check after the second cancels
  ASSERT_EQ(import("A\r\nB\r\nC\r\n", kModeTelephone, telephoneDefaults()), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(lastResult.cancelled, 1);
}

// A read error DOS returns and a drive that is not ready (the critical error
// answered with ignore, the read then "succeeding" with nothing) take one
// path: FILE ERROR!, the items before it kept.
TEST_F(FileConvertTest, AReadErrorIsFileErrorAndKeepsTheItemsBeforeIt) {
  openTelephone();
  // Lines of 40 bytes in a file longer than two reads of the reader.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "A" + std::to_string(i % 10) + std::string(37, 'x') + "\n";
  ASSERT_GT(text.size(), 2u * kTextReadSize);
  for (const char *error : {"denied", "notready"}) {
    SCOPED_TRACE(error);
    messages.clear();
    const int before = itemStore.itemCount;
    // The file is read once to see whether it is UTF-8 (four reads: two
    // whole ones, the rest, the end), then for its lines: the sixth read is
    // the second of the lines.
    ASSERT_EQ(dosAddFaults((std::string("IN.PRN:read:6:") + error).c_str()), 0);
    EXPECT_EQ(import(text, kModeTelephone, telephoneDefaults()), -1);
    dosClearFaults();
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{kConvertFileError, 0}}));
    EXPECT_GT(itemStore.itemCount, before);
    EXPECT_LT(itemStore.itemCount, before + 2000);
    // A read error while the file is checked stores nothing.
    messages.clear();
    const int checked = itemStore.itemCount;
    ASSERT_EQ(dosAddFaults((std::string("IN.PRN:read:2:") + error).c_str()), 0);
    EXPECT_EQ(import(text, kModeTelephone, telephoneDefaults()), -1);
    dosClearFaults();
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{kConvertFileError, 0}}));
    EXPECT_EQ(itemStore.itemCount, checked);
  }
}

TEST_F(FileConvertTest, ImportOfAMissingFileIsNotFound) {
  openTelephone();
  ConvertResult result;
  EXPECT_EQ(importTextFile("NONE.PRN", kModeTelephone, telephoneDefaults(), 0, &result), -1);
  EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{kConvertFileNotFound, 0}}));
}

TEST_F(FileConvertTest, QuotedLinesOfTelephoneItems) {
  openTelephone();
  append("SMITH|123");
  append("TH\xB1 \"Q\"~UOTE   |~|X\x15Y|");   // e acute, quotes, a line break, an empty field, 0x15
  append("ZED|" + std::string(300, 'W'));
  const std::string out = exportAll(kModeTelephone);
  EXPECT_EQ(out, "\"SMITH\",\"123\"\r\n"
                 "\"THe  Q UOTE\",\"\",\"X Y\"\r\n"
                 "\"ZED\",\"" + std::string(240, 'W') + "\"\r\n");
}

TEST_F(FileConvertTest, ExportTable) {
  struct Case {
    uint8_t code;
    char ascii;
  } cases[] = {{0xA0, 'A'}, {0xAE, 'U'}, {0xAF, '!'}, {0xB1, 'e'}, {0xBF, '?'}, {0xC7, 'N'}, {0xC8, ' '},
               {0xCB, 'A'}, {0xCD, ' '}, {0xCF, 'c'}, {0xD7, 'n'}, {0xDB, 'a'}, {0xDE, 'Y'}, {0xDF, ' '},
               {0xE5, 'a'}, {0xE6, 'o'}, {0xE7, '*'}, {0xE8, '/'}, {0xEB, '2'}, {0xEC, '3'}, {0xF1, 'f'},
               {0xF7, ' '}, {'Q', 'Q'}, {0x8D, static_cast<char>(0x8D)}};
  for (const Case &c : cases) {
    EXPECT_EQ(exportByte(c.code), static_cast<uint8_t>(c.ascii)) << int(c.code);
  }
}

TEST_F(FileConvertTest, ExportErrorsAndEsc) {
  openTelephone();
  append("A|1");
  append("B|2");
  append("C|3");
  ConvertResult result;
  // The disk fills up on the second line: DISK FULL, and what was written stays.
  dosAddFaults("OUT.PRN:write:2:full");
  EXPECT_EQ(exportTextFile("OUT.PRN", kModeTelephone, nullptr, 0, 0, &result), -1);
  dosClearFaults();
  EXPECT_EQ(str(get("OUT.PRN")), "\"A\",\"1\"\r\n\"B\",");  // the first line and half the second
  // A write error before anything was written: the empty file is not left.
  dosAddFaults("OUT2.PRN:write:1:denied");
  EXPECT_EQ(exportTextFile("OUT2.PRN", kModeTelephone, nullptr, 0, 0, &result), -1);
  dosClearFaults();
  EXPECT_FALSE(exists("OUT2.PRN"));
  // The file cannot be made.
  dosAddFaults("OUT3.PRN:create:1:denied");
  EXPECT_EQ(exportTextFile("OUT3.PRN", kModeTelephone, nullptr, 0, 0, &result), -1);
  dosClearFaults();
  EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{
                          {kConvertDiskFull, 0}, {kConvertFileError, 0}, {kConvertFileError, 0}}));
  // Esc after the second item keeps the two written; selected items in their order.
  cancelAfter = 1;
  EXPECT_EQ(exportTextFile("OUT.PRN", kModeTelephone, nullptr, 0, 0, &result), 0);
  EXPECT_EQ(str(get("OUT.PRN")), "\"A\",\"1\"\r\n\"B\",\"2\"\r\n");
  const int picked[] = {0, 2};
  EXPECT_EQ(exportTextFile("SEL.PRN", kModeTelephone, picked, 2, 0, &result), 0);
  EXPECT_EQ(str(get("SEL.PRN")), "\"A\",\"1\"\r\n\"C\",\"3\"\r\n");
}

TEST_F(FileConvertTest, RoundTripOfATelephoneSet) {
  openTelephone();
  const std::vector<std::string> items = {"ADAMS|555-0101|1 HIGH ST", "BAKER|555-0202", "CL\xB1MENT|+33 1|RUE 5|F1|F2",
                                          "DAVIS|1|2|3|4|5|6|7|8"};
  for (const std::string &item : items) {
    append(item);
  }
  const std::string first = exportAll(kModeTelephone);
  // Into fixed-width columns as a spreadsheet would, then back into an empty set.
  const std::vector<int> widths = {32, 32, 80, 20, 20, 20, 20, 20, 20};
  std::string fixed;
  for (const std::string &line : lines(first)) {
    fixed += fixedWidth(quotedFields(line), widths) + "\r\n";
  }
  closeStore();
  std::filesystem::remove(root / "PQDTOOL.TEL");
  std::filesystem::remove(root / "PQDTOOL.TMK");
  openTelephone();
  ASSERT_EQ(import(fixed, kModeTelephone, lengthsOf(widths)), 0);
  EXPECT_EQ(exportAll(kModeTelephone), first);
  EXPECT_EQ(itemStore.itemCount, 4);
}

TEST_F(FileConvertTest, RoundTripOfAMemoSetWithTitles) {
  openMemo();
  // Appended in text order, so that they stand in the order given.
  append("NAME:AL~TEL:9~CITY:");
  append("NAME:ZOE~TEL:555:1~CITY:ROME");
  append("NOTE WITHOUT TITLES");
  const std::string first = exportAll(kModeMemo, 1);
  // Memos keep their order; the header comes from the first memo with titles.
  EXPECT_EQ(first, "\"NAME\",\"TEL\",\"CITY\"\r\n"
                   "\"AL\",\"9\"\r\n"
                   "\"ZOE\",\"555 1\",\"ROME\"\r\n"
                   "\"NOTE WITHOUT TITLES\"\r\n");
  const std::vector<int> widths = {16, 16, 16};
  std::string fixed;
  for (const std::string &line : lines(first)) {
    fixed += fixedWidth(quotedFields(line), widths) + "\r\n";
  }
  closeStore();
  std::filesystem::remove(root / "PQDTOOL.MEM");
  std::filesystem::remove(root / "PQDTOOL.MMK");
  openMemo();
  ASSERT_EQ(import(fixed, kModeMemo, lengthsOf(widths), 1), 0);
  // The memo without titles gets them, and keeps the 15 characters of its column.
  EXPECT_EQ(shown(), (std::vector<std::string>{"NAME:AL~TEL:9~CITY:", "NAME:ZOE~TEL:555 1~CITY:ROME",
                                               "NAME:NOTE WITHOUT TI~TEL:~CITY:"}));
  EXPECT_EQ(exportAll(kModeMemo, 1), "\"NAME\",\"TEL\",\"CITY\"\r\n"
                                     "\"AL\",\"9\"\r\n"
                                     "\"ZOE\",\"555 1\",\"ROME\"\r\n"
                                     "\"NOTE WITHOUT TI\",\"\"\r\n");
}

TEST_F(FileConvertTest, MemoWithoutAnyTitledMemoIsAnError) {
  openMemo();
  append("NO TITLES HERE~NOR:HERE");
  ConvertResult result;
  EXPECT_EQ(exportTextFile("OUT.PRN", kModeMemo, nullptr, 0, 1, &result), -1);
  EXPECT_FALSE(exists("OUT.PRN"));
  EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{kConvertError, 0}}));
}

TEST_F(FileConvertTest, MemosThatTitlesMakeTooLongAreCutAtALineAndCounted) {
  openMemo();
  // Fifteen titles and fifteen lines in columns of 12: 15 x (12 + 1 + 12 + 1) > 384.
  std::vector<std::string> titles, texts;
  std::vector<int> widths;
  for (int k = 0; k < 15; ++k) {
    titles.push_back(std::string(14, static_cast<char>('A' + k)));
    texts.push_back(std::string(12, static_cast<char>('a' + k)));
    widths.push_back(13);
  }
  const std::string text = fixedWidth(titles, widths) + "\r\n" + fixedWidth(texts, widths) + "\r\n" + "SHORT\r\n";
  ASSERT_EQ(import(text, kModeMemo, lengthsOf(widths), 1), 0);
  ASSERT_EQ(itemStore.itemCount, 2);
  uint8_t copy[384];
  readItem(copy, recordNumber(0) - 1, 384);
  // Fourteen whole lines of 26 bytes with their breaks fit; the fifteenth does not.
  const int length = textLength(copy, 0);
  EXPECT_EQ(length, 14 * 26 - 1);
  EXPECT_EQ(copy[length - 1], 'n');
  EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{kConvertShortened, 1}}));
}

TEST_F(FileConvertTest, FileNameRules) {
  struct Case {
    const char *typed, *path;
  } names[] = {
      {"phones", "PHONES.PRN"}, {"list.txt", "LIST.TXT"}, {".hidden", ".HIDDEN.PRN"}, {"A:\\OUT", "A:\\OUT.PRN"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST.PRN"},
  };
  for (const Case &c : names) {
    char path[kConvertPathSize];
    convertFileName(c.typed, path, sizeof path);
    EXPECT_STREQ(path, c.path);
  }
  struct Refused {
    const char *path;
    bool refused;
  } refused[] = {
      {"PQD@SYS", true},        {"PQD@SYS..", true},       {"\\AUTOEXEC.BAT", true}, {"C:\\DATA\\PQDTOOL.TEL", true}, {"MINE.TMK", true},
      {"X.NAM", true},          {"PQDTOOL.CAL", true},    {"PQD@SEC.MEM", true},           {"PQT.TMP", true},
      {"PHONES.PRN", false},    {"TEL.PRN", false},       {"AUTOEXEC.PRN", false},
  };
  for (const Refused &r : refused) {
    EXPECT_EQ(protectedFileName(r.path), r.refused) << r.path;
  }
}

}  // namespace
