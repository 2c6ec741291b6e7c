// pqdutil list on a data set written from the file layout: every mode in
// display order, the marks, the escapes, the search rules, and the user's
// files left exactly as they were.
#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

constexpr uint16_t kMark = storetest::kMark;
constexpr uint16_t kHead = storetest::kHead;

class ListTest : public UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    // Telephone: stored in one order, shown in the index's; \xB1 is e-acute.
    put("PQDTOOL.TEL", join({records({"SMITH JOHN|555-1234|", "ADAMS ANN|555-9999|Main St~No 5|",
                                      "M\xB1LLER|back\\slash|tab\there|"}),
                             endRecord()}));
    put("PQDTOOL.TMK", markFile({2, 3, 1 | kMark}));
    put("PQDTOOL.BSI", join({records({"ACME|BROWN|Sales|", "ACME|WHITE|", "ZETA|GREEN|"}), endRecord()}));
    put("PQDTOOL.BMK", markFile({1 | kHead, 2, 3 | kHead | kMark}));
    put("PQDTOOL.MEM", join({records({"Shopping~milk~eggs", "Ideas"}), endRecord()}));
    put("PQDTOOL.MMK", markFile({2, 1}));
    put("PQDTOOL.SCH", join({records({"Dentist", "New year", "Review|room 4"}), endRecord()}));
    Bytes keys(30002, 0);
    keys[0] = 3;
    putKey(&keys, 0, 2027, 1, 1, kNone, kNone, kNone, 0, 2);
    putKey(&keys, 1, 2027, 1, 15, 930, 1045, 915, 1, 1);
    putKey(&keys, 2, 2027, 2, 3, 1400, kNone, kNone, 0, 3);
    put("PQDTOOL.SMK", keys);
    // Calendar: March before January on the disk; days 1, 15, 31 and 28.
    put("PQDTOOL.CAL", Bytes{127, 3, 0x00, 0x00, 0x00, 0x10, 127, 1, 0x80, 0x02, 0x00, 0x02, 0, 0, 0, 0, 0, 0});
    before = files(data);
  }

  void expectUntouched() { EXPECT_EQ(files(data), before) << "a reading command changed the user's files"; }

  std::map<std::string, Bytes> before;
};

TEST_F(ListTest, EveryModeInDisplayOrderWithMarksAndEscapes) {
  struct Case {
    std::string mode;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"telephone",
       "\tADAMS ANN\t555-9999\tMain St\\nNo 5\n"
       "\tM\xC3\xA9LLER\tback\\\\slash\ttab\\there\n"
       "*\tSMITH JOHN\t555-1234\n"},
      {"card", "\tACME\tBROWN\tSales\n\tACME\tWHITE\n*\tZETA\tGREEN\n"},
      {"memo", "\tIdeas\n\tShopping\\nmilk\\neggs\n"},
      {"schedule",
       "\t2027-01-01\t\t\t\tNew year\n"
       "*\t2027-01-15\t09:30\t10:45\t09:15\tDentist\n"
       "\t2027-02-03\t14:00\t\t\tReview\troom 4\n"},
      {"calendar", "\t2027-01-01\n\t2027-01-15\n\t2027-01-31\n\t2027-03-28\n"},
  };
  std::string all;
  for (const Case &c : cases) {
    Outcome run = pqdutil({"list", c.mode});
    EXPECT_EQ(run.code, 0) << c.mode << ": " << run.err;
    EXPECT_EQ(run.out, c.expected) << c.mode;
    EXPECT_EQ(run.err, "") << c.mode;
    std::istringstream lines(c.expected);
    for (std::string line; std::getline(lines, line);) {
      all += c.mode + "\t" + line + "\n";
    }
  }
  Outcome run = pqdutil({"list"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, all) << "without a mode: every mode, each line named";
  expectUntouched();
}

TEST_F(ListTest, SearchAndAnywhereUseTheModesRules) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // SEARCH in the telephone directory: the term must start the name.
      {{"list", "telephone", "--search", "SM"}, "*\tSMITH JOHN\t555-1234\n"},
      {{"list", "telephone", "--search", "555"}, ""},
      // RND.SEARCH: anywhere in a field.
      {{"list", "telephone", "--anywhere", "555"}, "\tADAMS ANN\t555-9999\tMain St\\nNo 5\n*\tSMITH JOHN\t555-1234\n"},
      // Typed in UTF-8, matched in the organizer's set.
      {{"list", "telephone", "--anywhere", "\xC3\xA9L"}, "\tM\xC3\xA9LLER\tback\\\\slash\ttab\\there\n"},
      // Business cards: the name, not the employer.
      {{"list", "card", "--search", "WH"}, "\tACME\tWHITE\n"},
      {{"list", "card", "--search", "ACME"}, ""},
      // Two terms, each in a field of its own, in field order.
      {{"list", "card", "--anywhere", "ACME", "--anywhere", "BRO"}, "\tACME\tBROWN\tSales\n"},
      {{"list", "schedule", "--search", "Den"}, "*\t2027-01-15\t09:30\t10:45\t09:15\tDentist\n"},
      {{"list", "memo", "--anywhere", "milk"}, "\tShopping\\nmilk\\neggs\n"},
  };
  for (const Case &c : cases) {
    Outcome run = pqdutil(c.args);
    EXPECT_EQ(run.code, 0) << c.args[1] << " " << c.args[3] << ": " << run.err;
    EXPECT_EQ(run.out, c.expected) << c.args[1] << " " << c.args[3];
  }
  expectUntouched();
}

TEST_F(ListTest, AnEmptyDirectoryListsNothingAndMakesNothing) {
  std::filesystem::path empty = root / "empty";
  std::filesystem::create_directory(empty);
  Outcome run = pqdutil({"--data", empty.string(), "list"}, false);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(empty));
}

TEST_F(ListTest, PqdDataNamesTheDirectory) {
  std::string command = "PQD_DATA=" + quoted(data.string()) + " " + quoted(PQDUTIL_PATH) + " list memo";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(std::string(buffer, got), "\tIdeas\n\tShopping\\nmilk\\neggs\n");
}

}  // namespace
}  // namespace utiltest
