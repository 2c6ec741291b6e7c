// What pqdutil does with bad usage and missing data, and what it links.
#include <cstdlib>

#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

// One line on standard error, starting with the program's name.
void expectOneErrorLine(const Outcome &run, const std::string &what) {
  EXPECT_EQ(lineCount(run.err), 1) << what << ": " << run.err;
  // rfind with position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(run.err.rfind("pqdutil: ", 0), 0u) << what << ": " << run.err;
  EXPECT_EQ(run.out, "") << what;
}

TEST_F(UtilTest, BadUsageIsExitTwoWithOneLine) {
  // The later cases use known words in combinations that are refused, such as a search in the
  // calendar. The empty case still gets --data from the fixture, but no command.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"list", "--no-such-option"},
      {"list", "contacts"},
      {"list", "telephone", "--search", "A", "--anywhere", "B"},
      {"list", "calendar", "--search", "A"},
      {"list", "telephone", "extra"},
      {"check", "--repair=maybe"},
  };
  for (const auto &args : cases) {
    // Joined only to name the failing case in the messages.
    std::string what;
    for (const std::string &a : args) {
      what += a + " ";
    }
    Outcome run = pqdutil(args);
    EXPECT_EQ(run.code, 2) << what;
    expectOneErrorLine(run, what);
  }
}

TEST_F(UtilTest, HelpIsExitZeroAndNamesEveryExitCode) {
  // Run without --data: help must work with no data set at all.
  Outcome run = pqdutil({"--help"}, false);
  EXPECT_EQ(run.code, 0);
  // The spaces around the digit match the code as a column of its own, not a digit somewhere in
  // the text.
  for (const char *code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  "}) {
    EXPECT_NE(run.out.find(code), std::string::npos) << code;
  }
  for (const char *command : {"list", "check"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
    Outcome sub = pqdutil({command, "--help"}, false);
    EXPECT_EQ(sub.code, 0) << command;
    EXPECT_NE(sub.out.find(std::string("pqdutil ") + command), std::string::npos) << command;
  }
}

TEST_F(UtilTest, AMissingDataDirectoryIsExitOneNamingIt) {
  // The false keeps the fixture from adding its own --data in front of this one.
  Outcome run = pqdutil({"--data", (root / "nowhere").string(), "list"}, false);
  EXPECT_EQ(run.code, 1);
  expectOneErrorLine(run, "missing directory");
  EXPECT_NE(run.err.find("nowhere"), std::string::npos) << run.err;
}

// The data layer must not pull the screen in: none of the program's
// drawing, screens or message boxes is in pqdutil.
TEST(UtilLink, PqdutilHoldsNoDrawingCode) {
  // grep gives 0 for a match and 1 for none. An empty symbol list would also give 1 and pass
  // unnoticed, so test -s turns that case into 2. The shell replaces $$ with its process number,
  // which keeps the temporary files of parallel runs apart.
  const std::string command = std::string("nm -C --defined-only ") + PQDUTIL_PATH + " > /tmp/pqdutil-nm-$$.txt; "
                              "grep -E ' (drawBox|printAt|drawText|putPixel|enterGraphicsMode|showErrorBox|"
                              "nextMenuEvent|drawMainScreen|fillArea|drawLine|setPaletteRegister|"
                              "videoFramebuffer|biosSetVideoMode|biosWriteCharAttr|biosReadPixel|fatalExit)\\(' /tmp/pqdutil-nm-$$.txt; status=$?; "
                              "test -s /tmp/pqdutil-nm-$$.txt || status=2; rm -f /tmp/pqdutil-nm-$$.txt; exit $status";
  // system returns a wait status, so the exit code has to be taken out of it before it is
  // compared.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "a drawing function is linked into pqdutil (grep found it), or nm failed";
}

}  // namespace
}  // namespace utiltest
