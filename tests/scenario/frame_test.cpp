// Start, first choice and end of pqdtool, seen from outside: screen text,
// exit codes, console output and the files left behind.
#include <gtest/gtest.h>

#include "tests/scenario/scenario_runner.h"

namespace {

// Drives whole runs of the program with short scripts and judges each run by its output, its exit
// code and its files. A test makes a Scenario, may put settings or files in its data directory
// first, and then hands run() a script of keys, clicks and expectations. Tests that need
// environment variables or a bare command line go through runCommand instead, which fills the same
// ScenarioResult. The exit code tells the endings apart: 0 for a normal end, 1 for a start that
// failed, 2 for a failed expectation, 3 for a script that ran out while the program still waited,
// and 64 for an unreadable script.
bool contains(const std::string &haystack, const std::string &needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(FrameScenario, MainScreenShowsTitleBarPageOneAndCommandLabels) {
  Scenario scenario;
  ScenarioResult result = scenario.run(
      "expectpx 8 334 \" P  Q  D    T  O  O  L \"\n"
      "expect 23 1 \"F1-TEL       F3-MEMO     F5-CALENDAR                 F9-KEY CHANGE\"\n"
      "expect 24 1 \"F2-BUSI.CARD F4-SCHEDULE F6-SECRET\"\n"
      "expectpx 551 270 \"CLEAR      \"\n"
      "expectpx 551 244 \"DATA IN/OUT\"\n"
      "expectpx 551 36 \"SET        \"\n"
      "shot main\n"
      "key Esc\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(FrameScenario, EscAtFirstChoiceEndsWithConsoleSequences) {
  Scenario scenario;
  ScenarioResult result = scenario.run("key Esc\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(contains(result.output, "\x1b[37m\x1b[2J")) << result.output;
  // The start creates @@@@ files to test its handles, so an empty directory shows that it removed
  // them again.
  EXPECT_TRUE(scenario.files().empty()) << "start-up left files behind";
}

TEST(FrameScenario, ScriptEndingWhileWaitingExitsWithThree) {
  Scenario scenario;
  EXPECT_EQ(scenario.run("").exitCode, 3);
}

// The bar has three pages, and F9 steps through them in a circle. A chosen mode starts on page 2,
// so the first F9 shows page 3 and the second shows page 1 with the mode keys.
TEST(FrameScenario, ChosenModeShowsBarPageTwoAndEscLeaves) {
  Scenario scenario;
  ScenarioResult result = scenario.run(
      "key F1\n"
      "expect 23 1 \"F1-CLEAR                 F5-DATE TIME  F7-RND.SEARCH\"\n"
      "expect 24 1 \"F2-IN/OUT    F4-COMBINE  F6-FUNCTION   F8-SEARCH\"\n"
      "key F9\n"
      "expect 23 1 \"F1-CLEAR   F3-NEXT\"\n"
      "key F9\n"
      "expect 23 1 \"F1-TEL \"\n"
      "key Esc\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Goes from Memo to Schedule to Telephone by clicking their icons. Pixel 600,15 lies in the bottom
// label's place, where Schedule writes SCH. ALARM. It must have colour 8 both before and after
// Schedule, so a label left behind by the earlier mode would fail the last check.
TEST(FrameScenario, CommandColumnLabelsFollowTheMode) {
  Scenario scenario;
  scenario.writeSettings(1, 1, 1, 1, 1);
  ScenarioResult result = scenario.run(
      "key F3\n"
      "expectpx 551 62 \"INSERT SET \"\n"
      "expectcolour 600 15 8\n"
      "click 459 325\n"
      "expectpx 551 62 \"NEXT       \"\n"
      "expectpx 551 10 \"SCH. ALARM \"\n"
      "click 315 325\n"
      "expectpx 551 62 \"NEXT       \"\n"
      "expectcolour 600 15 8\n"
      "key Esc\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(FrameScenario, WithoutTheBarOnlyEscActsAtFirstChoice) {
  Scenario scenario;
  scenario.writeSettings(4, 1, 2, 1, 1);
  ScenarioResult result = scenario.run(
      "key F1 F2 Enter\n"
      "expect 23 0 \"                                                  \"\n"
      "key Esc\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(FrameScenario, FailedExpectationPrintsScreenAndExitsWithTwo) {
  Scenario scenario;
  // Row 0 never holds this text, so the run must stop here with 2. The screen dump is recognised
  // by the bar text of page 1.
  ScenarioResult result = scenario.run("expect 0 1 \"NOT THERE\"\n");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(contains(result.output, "F1-TEL       F3-MEMO")) << result.output;
}

// The acknowledgement log: each expectation as it passes, then how many
// injected faults fired and the exit code; the failed one is not in it.
TEST(HeadlessHost, TheAcknowledgementLogListsThePassedExpectationsAsTheyPass) {
  Scenario scenario;
  const std::string log = scenario.root() + "/ack.log";
  ScenarioResult result = scenario.run(
      "key F1\nexpect 4 4 \"*** TELEPHONE DIRECTORY ***\"\nexpect 7 4 \"DATA ITEMS\"\nexpect 0 1 \"NOT THERE\"\n",
      {"--ack-log", log, "--faults", "@@@@0:close:1:denied,@@@@1:close:1:denied"});
  EXPECT_EQ(result.exitCode, 2);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "expect 2\nexpect 3\nfaults 2\nexit 2\n");
}

// One way for the start to fail. The faults text reads file:operation:count:error, so
// "@@@@3:create:1:handles" makes the first creation of @@@@3 fail for want of handles.
struct FatalCase {
  const char *name;
  const char *faults;
  const char *message;
};

class FatalStart : public ::testing::TestWithParam<FatalCase> {};

// In the FourthHandle case @@@@0 to @@@@2 already exist when @@@@3 fails, so the empty directory
// also proves that a failed start cleans up what it had created.
TEST_P(FatalStart, EndsBeforeTheMainScreenWithItsMessage) {
  Scenario scenario;
  ScenarioResult result = scenario.run("key Esc\n", {"--faults", GetParam().faults});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(contains(result.output, GetParam().message)) << result.output;
  EXPECT_TRUE(scenario.files().empty()) << "a handle-test file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    HandleTest, FatalStart,
    ::testing::Values(FatalCase{"FourthHandle", "@@@@3:create:1:handles", "Change BUFFERS and FILES values in CONFIG.SYS file."},
                      FatalCase{"AccessDenied", "@@@@0:create:1:denied", "WRITE PROTECT ERROR !"}),
    [](const ::testing::TestParamInfo<FatalCase> &param) { return std::string(param.param.name); });

TEST(FrameScenario, ExistingTestFileNameIsNeverTouched) {
  Scenario scenario;
  scenario.writeFile("@@@@2", "the user's own file");
  ScenarioResult result = scenario.run("key Esc\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("@@@@2"), "the user's own file");
  // A count of one means that the test files made under other names are gone and only the user's
  // file remains.
  EXPECT_EQ(scenario.files().size(), 1u);
}

// A start killed during the handle test leaves empty test files; every
// name taken by one no longer keeps the program from starting.
TEST(FrameScenario, EmptyTestFilesOfAKilledStartAreTakenBack) {
  Scenario scenario;
  // Fills all 36 possible names: 35 empty files, and one with content that must not be taken for a
  // leftover.
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    scenario.writeFile(std::string("@@@@") + c, c == '2' ? "the user's own file" : "");
  }
  ScenarioResult result = scenario.run("key Esc\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("@@@@2"), "the user's own file");
  // The start takes over six of the empty files and deletes them after use, so 36 - 6 = 30 remain.
  // The count changes if the handle test opens a different number of files.
  EXPECT_EQ(scenario.files().size(), 30u);
}

TEST(FrameScenario, ReadOnlyDataDirectoryIsWriteProtectError) {
  // Root ignores the directory's permission bits, so the creation would succeed and the expected
  // error would never come.
  if (geteuid() == 0) {
    GTEST_SKIP() << "root writes into read-only directories";
  }
  Scenario scenario;
  chmod(scenario.data().c_str(), 0555);
  ScenarioResult result = scenario.run("key Esc\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(contains(result.output, "WRITE PROTECT ERROR !")) << result.output;
}

// The pixels at height 348 belong to the mode icons: colour 7 marks the chosen one and 4 the
// others. After F6 the Telephone icon at x 297 is lit, while the Secret icon at x 537 is not.
TEST(FrameScenario, SecretFirstHighlightsTelephone) {
  Scenario scenario;
  ScenarioResult result = scenario.run(
      "expectcolour 297 348 4\n"
      "key F6\n"
      "shot secret\n"
      "expectcolour 297 348 7\n"
      "expectcolour 537 348 4\n"
      "# Esc ends the attempt in the mode handed back to, which Esc leaves.\n"
      "key Esc\n"
      "key Esc\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace

namespace {

// F1 must leave the Telephone icon at colour 4, since function keys do nothing without the bar.
// The script has no Esc, so exit code 0 proves that the right click ended the program; otherwise
// the script would run out and give 3.
TEST(FrameScenario, WithoutTheBarTheMouseChoosesAndLeaves) {
  Scenario scenario;
  scenario.writeSettings(1, 1, 2, 1, 1);  // bus mouse, no function-key bar
  ScenarioResult result = scenario.run(
      "key F1\n"
      "expectcolour 297 348 4\n"
      "click 300 340\n"
      "expectcolour 297 348 7\n"
      "# a click that hits no zone does nothing\n"
      "click 100 100\n"
      "rclick 600 320\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "\x1b[2J"));
}

TEST(FrameScenario, MouseClickOnAnIconIsTheFirstChoice) {
  Scenario scenario;
  scenario.writeSettings(1, 1, 1, 1, 1);
  ScenarioResult result = scenario.run(
      "click 360 330\n"
      "expectcolour 345 348 7\n"
      "expect 23 1 \"F1-CLEAR\"\n"
      "click 600 320\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace

namespace {

// Runs a command line through the shell, so callers must quote values that contain spaces, as the
// clock value is below. Error output is merged into the result. The pipe is read to its end before
// pclose, because a child blocked on a full pipe would never finish. An exit code of -1 means that
// the shell did not exit normally.
ScenarioResult runCommand(const std::string &command) {
  ScenarioResult result;
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.output.append(buffer, got);
  }
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A file that cannot be opened gives an empty string, so callers check the size before they trust
// a comparison.
std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HeadlessHost, TheSameScriptGivesTheSameTextPicturesAndFiles) {
  const std::string script =
      "shot start\n"
      "key F1 F2\n"
      "type \"Zo\xC3\xAB M\xC3\xBCller\"\n"
      "key F3\n"
      "type \"0123-456\"\n"
      "key F4\n"
      "wait 40\n"
      "shot stored\n"
      "text\n"
      "click 600 320\n";
  Scenario first;
  Scenario second;
  ScenarioResult a = first.run(script);
  ScenarioResult b = second.run(script);
  // The final click steps back from IN/OUT, opened by F2, and does not end the program, so the
  // script runs out and the code is 3.
  ASSERT_EQ(a.exitCode, 3) << a.output;
  EXPECT_EQ(b.exitCode, a.exitCode);
  EXPECT_TRUE(contains(a.output, "Zo\xC3\xAB M\xC3\xBCller")) << a.output;
  EXPECT_EQ(a.output, b.output);
  for (const char *shot : {"start", "stored"}) {
    std::string picture = fileBytes(first.root() + "/" + shot + ".png");
    // The size fields end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // then width and height at 4 bytes each. A missing picture stops here, before substr(16) could
    // throw on a short string.
    ASSERT_GT(picture.size(), 24u) << shot;
    // One PNG pixel per screen pixel: IHDR says 640 x 350.
    EXPECT_EQ(picture.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x5E", 8)) << shot;
    EXPECT_EQ(picture, fileBytes(second.root() + "/" + shot + ".png")) << shot;
  }
  EXPECT_EQ(first.readFile("PQDTOOL.TEL"), second.readFile("PQDTOOL.TEL"));
  // Two empty results would also compare equal, so this makes sure that the record was really
  // stored.
  EXPECT_FALSE(first.readFile("PQDTOOL.TEL").empty());
}

TEST(HeadlessHost, EnvironmentVariablesStandForTheOptions) {
  Scenario scenario;
  scenario.writeSettings(4, 1, 2, 1, 1);  // no bar: the settings come from PQD_DATA
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the command reads it.
  std::ofstream(scenario.root() + "/env.txt") << "expect 23 1 \"      \"\nshot viaenv\nkey Esc\n";
  ScenarioResult result = runCommand("env PQD_HEADLESS=1 PQD_SCRIPT=" + scenario.root() + "/env.txt PQD_DATA=" +
                                     scenario.data() + " PQD_SHOTS=" + scenario.root() +
                                     " PQD_CLOCK='2026-12-22 09:30' " + PQDTOOL_PATH);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(std::filesystem::exists(scenario.root() + "/viaenv.png"));
  // PQD_FAULTS as well: the handle test fails as the option would make it.
  ScenarioResult failed = runCommand("env PQD_HEADLESS=1 PQD_SCRIPT=" + scenario.root() + "/env.txt PQD_DATA=" +
                                     scenario.data() + " PQD_FAULTS=@@@@0:create:1:denied " + PQDTOOL_PATH);
  EXPECT_EQ(failed.exitCode, 1) << failed.output;
  EXPECT_TRUE(contains(failed.output, "WRITE PROTECT ERROR !")) << failed.output;
}

// Each of the four work areas that cannot be had ends the start with
// "MEMORY ERROR !" and exit code 1; with all four the program runs.
TEST(FrameScenario, AWorkAreaThatCannotBeHadIsMemoryError) {
  Scenario scenario;
  std::ofstream(scenario.root() + "/esc.txt") << "key Esc\n";
  // The value is the number of the allocation to fail. The start makes only four, so "5" never
  // strikes and serves as the run that must succeed.
  for (const char *failing : {"1", "2", "3", "4", "5"}) {
    SCOPED_TRACE(failing);
    ScenarioResult result = runCommand(std::string("env PQD_FAIL_ALLOCATION=") + failing + " " + PQDTOOL_PATH +
                                       " --headless --script " + scenario.root() + "/esc.txt --data " +
                                       scenario.data());
    const bool fails = std::string(failing) != "5";
    EXPECT_EQ(result.exitCode, fails ? 1 : 0) << result.output;
    EXPECT_EQ(contains(result.output, "MEMORY ERROR !"), fails) << result.output;
  }
  EXPECT_TRUE(scenario.files().empty());
}

TEST(HeadlessHost, HelpListsEveryOptionWithItsVariable) {
  ScenarioResult result = runCommand(std::string(PQDTOOL_PATH) + " --help");
  EXPECT_EQ(result.exitCode, 0);
  for (const char *word : {"--data", "PQD_DATA", "--drive", "PQD_DRIVES", "--scale", "--headless", "PQD_HEADLESS",
                           "--script", "PQD_SCRIPT", "--clock", "PQD_CLOCK", "--shots", "PQD_SHOTS", "--faults",
                           "PQD_FAULTS", "--ack-log", "PQD_ACK_LOG", "--help"}) {
    EXPECT_TRUE(contains(result.output, word)) << word;
  }
}

TEST(HeadlessHost, AScriptThatCannotBeReadRunsNothing) {
  for (const char *line : {"bogus", "key F11", "click 640 10", "expect 1 2 NOQUOTES", "type \"open"}) {
    Scenario scenario;
    ScenarioResult result = scenario.run(std::string("key F1\n") + line + "\nkey Esc\n");
    EXPECT_EQ(result.exitCode, 64) << line << "\n" << result.output;
    EXPECT_TRUE(contains(result.output, "script.txt:2:")) << line << "\n" << result.output;
    EXPECT_TRUE(scenario.files().empty()) << line;
  }
}

}  // namespace

namespace {

// F5 means DATE TIME on bar page 2, so F9 is pressed twice to reach page 1, where F5 chooses the
// Calendar. The blanks around the expected month matter: they show that the Telephone title on the
// same row has been wiped.
TEST(FrameScenario, TheNextModeLeavesNoOtherModeOnScreen) {
  Scenario scenario;
  ScenarioResult result = scenario.run(
      "key F1\n"
      "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n"
      "key F9 F9 F5\n"
      "expectcolour 489 348 7\n"
      "expectcolour 297 348 4\n"
      "expect 4 4 \"   [ 2026 - 12]               \"\n"
      "expectpx 308 268 \"CALENDAR\"\n"
      "key Esc\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
