// The secret area from the user's side: registering, opening, changing the
// password, moving items between the areas, and what lies on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "scenario_runner.h"

namespace {

// The SECRET icon, which works on every page of the key bar.
constexpr const char *kSecret = "click 550 330\n";
// Pixels of the SECRET icon's background: blue, magenta while the area is open.
constexpr const char *kSecretShut = "expectcolour 537 348 4\n";
constexpr const char *kSecretOpen = "expectcolour 537 348 7\n";

std::string typed(const std::string &text) { return "type \"" + text + "\"\n"; }

// A first registration from the main screen: SECRET, IN, the password.
std::string registration(const std::string &password) {
  return std::string(kSecret) + "expect 7 13 \"NOT REGISTERED !!\"\nkey F2\n" + typed(password) + kSecret +
         "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n" + kSecretOpen;
}

std::string opening(const std::string &password) {
  return std::string(kSecret) + "expect 6 25 \"PASSWORD\"\n" + typed(password) + kSecret +
         "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n" + kSecretOpen;
}

std::string mismatch(const std::string &password) {
  return typed(password) + kSecret + "expect 11 38 \"PASSWORD\"\nexpect 11 47 \"MISMATCH !!\"\n";
}

bool contains(const std::string &haystack, const std::string &needle) {
  return haystack.find(needle) != std::string::npos;
}

mode_t modeOf(const Scenario &s, const std::string &name) {
  struct stat st {};
  stat((s.data() + "/" + name).c_str(), &st);
  return st.st_mode & 0777;
}

// A secret file pair holding one item, scrambled with `key`: by default the
// Telephone's, as an older registration (key 0x5C) left it.
void writeHeldSecretFiles(const Scenario &s, uint8_t key = 0x5C, const std::string &data = "PQD@SEC.TEL",
                          const std::string &markName = "PQD@SEC.TMK", const std::string &text = "KEPT") {
  std::string record(384, '\0');
  record.replace(0, text.size(), text);
  record[text.size()] = static_cast<char>(0xFF);
  std::string end(384, static_cast<char>(0xFF));
  end[383] = static_cast<char>(key);
  auto scramble = [key](std::string r) {
    for (int i = 0; i < 383; ++i) {
      r[i] = static_cast<char>(((static_cast<uint8_t>(r[i]) + static_cast<uint8_t>(r[i + 1])) & 0xFF) ^ key);
    }
    return r;
  };
  s.writeFile(data, scramble(record) + scramble(end));
  std::string mark(30002, '\0');
  mark[0] = 1;
  mark[2] = 1;
  s.writeFile(markName, mark);
}

// With a mouse, so that the SECRET icon can be clicked.
class SecretScenario : public ::testing::Test {
 protected:
  void SetUp() override { s.writeSettings(1, 2, 1, 3, 5); }
  Scenario s;
};

TEST_F(SecretScenario, FirstRegistrationKeepsTheSettingsAndMovesOldSecretFilesAside) {
  writeHeldSecretFiles(s);
  const std::string heldData = s.readFile("PQD@SEC.TEL");
  // In the OUT state the area waits for IN/OUT; SECRET with nothing typed
  // registers nothing.
  ScenarioResult r = s.run(std::string(kSecret) + "expect 7 4 \"PASSWORD\"\nexpect 7 13 \"NOT REGISTERED !!\"\n" +
                           "key F2\n" + kSecret + "expect 6 25 \"PASSWORD\"\n" + typed("Secret1") +
                           "expect 6 36 \"*******\"\n" + kSecret + "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n" +
                           kSecretOpen + "key Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string sys = s.readFile("PQD@SYS");
  ASSERT_GT(sys.size(), 14u);
  EXPECT_EQ(sys.substr(0, 10), std::string("\x01\x00\x02\x00\x01\x00\x03\x00\x05\x00", 10));
  EXPECT_EQ(static_cast<size_t>(static_cast<uint8_t>(sys[12])) + 14, sys.size());
  EXPECT_EQ(sys.substr(14, 10), "$argon2id$");
  EXPECT_FALSE(contains(sys, "Secret1"));
  EXPECT_EQ(modeOf(s, "PQD@SYS"), 0600u);
  for (const char *ext : {"TEL", "TMK", "BSI", "BMK", "MEM", "MMK", "SCH", "SMK"}) {
    EXPECT_FALSE(s.exists(std::string("PQD@SEC.") + ext)) << ext;
  }
  EXPECT_EQ(s.readFile("PQD@S001.TEL"), heldData);
  EXPECT_TRUE(s.exists("PQD@S001.TMK"));
}

TEST_F(SecretScenario, OnlyTheRightPasswordOpensAndSecretAgainCloses) {
  ASSERT_EQ(s.run(registration("Secret1") + "key Esc Esc\n").exitCode, 0);
  ScenarioResult r = s.run(std::string(kSecret) + mismatch("secret1") + mismatch("Secret") + typed("Secret1") +
                           kSecret + "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n" + kSecretOpen +
                           // SECRET alone closes: the same mode goes on in the open area.
                           kSecret + "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n" + kSecretShut + "key Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Files the program did not create keep no rights for others once the area
// has opened them: the password record and every secret pair there is.
TEST_F(SecretScenario, OpeningTheAreaMakesEverySecretFileOwnerOnly) {
  ASSERT_EQ(s.run(registration("Secret1") + "key Esc Esc\n").exitCode, 0);
  const uint8_t key = static_cast<uint8_t>(s.readFile("PQD@SYS")[10]);
  writeHeldSecretFiles(s, key);
  writeHeldSecretFiles(s, key, "PQD@SEC.MEM", "PQD@SEC.MMK");
  const char *names[] = {"PQD@SYS", "PQD@SEC.TEL", "PQD@SEC.TMK", "PQD@SEC.MEM", "PQD@SEC.MMK"};
  for (const char *name : names) {
    chmod((s.data() + "/" + name).c_str(), 0644);
  }
  ScenarioResult r = s.run(opening("Secret1") + "key Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char *name : names) {
    EXPECT_EQ(modeOf(s, name), 0600u) << name;
  }
}

TEST_F(SecretScenario, TheScheduleKeepsItsIconInTheAreaAndStaysWhenTheAreaCloses) {
  constexpr const char *kScheduleIcon = "click 459 325\n";
  constexpr const char *kScheduleLit = "expectcolour 441 348 7\nexpectcolour 297 348 4\n";
  constexpr const char *kScheduleShown = "expectpx 24 296 \"SCHEDULE\"\n";
  ScenarioResult r = s.run(registration("Secret1") + kScheduleIcon + kScheduleShown + kScheduleLit + kSecretOpen +
                           // Closed from the Schedule, the Schedule goes on in the open area ...
                           kSecret + kScheduleShown + kScheduleLit + kSecretShut +
                           // ... and the password opens the area on the Schedule again.
                           kSecret + "expect 6 25 \"PASSWORD\"\n" + typed("Secret1") + kSecret + kScheduleShown +
                           kScheduleLit + kSecretOpen + "key Esc Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(SecretScenario, TheCalendarLightsItsIconInTheArea) {
  constexpr const char *kCalendarIcon = "click 507 325\n";
  constexpr const char *kCalendarLit = "expectcolour 489 348 7\nexpectcolour 297 348 4\n";
  constexpr const char *kCalendarShown = "expectpx 308 268 \"CALENDAR\"\n";
  ScenarioResult r = s.run(registration("Secret1") + kCalendarIcon + kCalendarShown + kCalendarLit + kSecretOpen +
                           "key Esc Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(SecretScenario, TheMemoKeepsItsIconInTheAreaAndStaysWhenTheAreaCloses) {
  constexpr const char *kMemoIcon = "click 411 325\n";
  constexpr const char *kMemoShown = "expectpx 32 296 \"M E M O\"\n";
  ScenarioResult r = s.run(registration("Secret1") + kMemoIcon + kMemoShown + kSecretOpen +
                           // Closed from the Memo, the Memo goes on in the open area.
                           kSecret + kMemoShown + kSecretShut + "key Esc Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(SecretScenario, APasswordOfAHundredAndSixtyCharacters) {
  const std::string full(160, 'x');
  // A further character replaces the 160th.
  ASSERT_EQ(s.run(registration(full + "Z") + "key Esc Esc\n").exitCode, 0);
  const std::string kept = std::string(159, 'x') + "Z";
  ScenarioResult r = s.run(std::string(kSecret) + mismatch(full) + typed(kept) + kSecret +
                           "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\nkey Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(SecretScenario, ClearThenSecretChangesThePasswordAndKeepsTheKey) {
  ASSERT_EQ(s.run(registration("Old1") + "key Esc Esc\n").exitCode, 0);
  const std::string before = s.readFile("PQD@SYS");
  // CLEAR, SECRET: the change; IN, FUNCTION, "4 DATA ITEM EDIT", the new one.
  ScenarioResult r = s.run(opening("Old1") + "key F1\n" + kSecret + "expect 6 25 \"PASSWORD\"\n" +
                           "key F2 F6\ntype \"4\"\n" + typed("New22") + kSecret + kSecretOpen + "key Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string after = s.readFile("PQD@SYS");
  EXPECT_NE(after, before);
  EXPECT_EQ(after.substr(0, 12), before.substr(0, 12));  // settings and scramble key
  r = s.run(std::string(kSecret) + mismatch("Old1") + typed("New22") + kSecret + kSecretOpen + "key Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// The item typed in the open Telephone directory, moved into the secret
// area (registering there) and back again.
const std::string kName = "ZEBRAFINCH";
const std::string kNumber = "5550199";
const std::string kPassword = "Tr0ub4dor&3";

std::string typeItemAndMoveIn() {
  return "key F1\nkey F2\n" + typed(kName) + "key F3\n" + typed(kNumber) + "key F4\n" + "key F6\ntype \"7\"\n" +
         "expect 11 38 \"PASSWORD\"\nexpect 11 47 \"NOT REGISTERED !!\"\n" + typed(kPassword) + kSecret +
         "expect 11 42 \" TRANSFER ?\"\nexpect 13 42 \"YES (Y) / NO (N)\"\ntype \"y\"\n" + kSecretOpen;
}

std::string allFiles(const Scenario &s) {
  std::string all;
  for (const std::string &name : s.files()) {
    all += s.readFile(name);
  }
  return all;
}

TEST_F(SecretScenario, AnItemMovesToTheSecretAreaAndBackAndNoFileShowsItOrThePassword) {
  ScenarioResult r = s.run(typeItemAndMoveIn() + "text\nkey Esc Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, kName)) << r.output;  // shown in the secret area
  EXPECT_FALSE(s.exists("PQDTOOL.TEL"));  // the open area is empty again
  ASSERT_TRUE(s.exists("PQD@SEC.TEL"));
  EXPECT_EQ(modeOf(s, "PQD@SEC.TEL"), 0600u);
  EXPECT_EQ(modeOf(s, "PQD@SEC.TMK"), 0600u);
  const std::string files = allFiles(s);
  for (const std::string &plain : {kName, kNumber, kPassword}) {
    EXPECT_FALSE(contains(files, plain)) << plain;
  }

  // Back: in the secret area, IN, the item shown, "7 DATA ITEM TO OPEN AREA".
  r = s.run(opening(kPassword) + "key F2 S-Down\nclick 60 285\nkey F6\ntype \"7\"\nexpect 7 39 \"TRANSFER TO OPEN AREA\"\n" +
            "type \"y\"\n" + kSecretShut + "text\nkey Esc Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, kName)) << r.output;
  EXPECT_TRUE(contains(s.readFile("PQDTOOL.TEL"), kName));
  EXPECT_FALSE(s.exists("PQD@SEC.TEL"));
  EXPECT_FALSE(contains(allFiles(s), kPassword));
}

// PQD@SYS there but not readable is a disk error, not a missing password:
// no new registration, no secret files set aside, the item stays at home.
TEST_F(SecretScenario, ASettingsFileThatCannotBeReadIsNoMissingPassword) {
  ASSERT_EQ(s.run(registration("Secret1") + "key Esc Esc\n").exitCode, 0);
  writeHeldSecretFiles(s, static_cast<uint8_t>(s.readFile("PQD@SYS")[10]));
  const std::string settings = s.readFile("PQD@SYS");
  const std::string held = s.readFile("PQD@SEC.TEL");
  // The start reads the five settings words one by one; the sixth read is
  // the password's.
  const std::vector<std::string> fault = {"--faults", "PQD@SYS:read:6:notready"};
  ScenarioResult r = s.run(std::string(kSecret) + "expect 6 36 \"NOT READY ERROR !!\"\nkey Esc\n" + kSecretShut +
                               "key Esc Esc\n", fault);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  r = s.run("key F1\nkey F2\n" + typed(kName) + "key F4\nkey F6\ntype \"7\"\n" +
                "expect 6 36 \"NOT READY ERROR !!\"\nkey Esc\n" + kSecretShut +
                "key Esc Esc Esc\n", fault);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(s.readFile("PQDTOOL.TEL"), kName));
  EXPECT_EQ(s.readFile("PQD@SYS"), settings);
  EXPECT_EQ(s.readFile("PQD@SEC.TEL"), held);
  EXPECT_FALSE(s.exists("PQD@S001.TEL"));
}

TEST_F(SecretScenario, NoAnswersNoMoveAndASettingsFileOfAnotherRegistrationIsRefused) {
  // N: the item stays, though the password was registered on the way.
  ScenarioResult r = s.run("key F1\nkey F2\n" + typed(kName) + "key F4\nkey F6\ntype \"7\"\n" + typed(kPassword) +
                           kSecret + "expect 11 42 \" TRANSFER ?\"\ntype \"n\"\n" + kSecretShut +
                           "expect 4 2 \"" + kName + "\"\nkey Esc Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(s.readFile("PQDTOOL.TEL"), kName));
  EXPECT_FALSE(s.exists("PQD@SEC.TEL"));
  // Registered now: the password is asked and the item moves.
  r = s.run("key F1\nkey F2 S-Down\nclick 60 285\nkey F6\ntype \"7\"\n" + mismatch("tr0ub4dor&3") + typed(kPassword) +
            kSecret + "expect 11 42 \" TRANSFER ?\"\ntype \"y\"\n" + kSecretOpen + "key Esc Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(s.exists("PQDTOOL.TEL"));
  // Another registration's PQD@SYS: the right password meets files that
  // carry another scramble key.
  // The password is right, so the area opens; the Telephone's files are not
  // this registration's, so they are a READ ERROR and stay as they are.
  std::string sys = s.readFile("PQD@SYS");
  sys[10] = static_cast<char>(static_cast<uint8_t>(sys[10]) ^ 0x01);
  s.writeFile("PQD@SYS", sys);
  const std::string data = s.readFile("PQD@SEC.TEL");
  const std::string marks = s.readFile("PQD@SEC.TMK");
  r = s.run(std::string(kSecret) + typed(kPassword) + kSecret + "expect 6 36 \"READ ERROR !!\"\nkey Esc\n" +
            "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n" + kSecretOpen + "key Esc Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(s.readFile("PQD@SEC.TEL"), data);
  EXPECT_EQ(s.readFile("PQD@SEC.TMK"), marks);
}

// A secret data file cut short (here behind its first record, the end record
// lost) is damage, not a wrong password: the right password opens the area,
// the Telephone says READ ERROR and changes nothing, the Memo opens with its
// one item.
TEST_F(SecretScenario, ADamagedSecretFileIsAReadErrorAndTheRestOfTheAreaOpens) {
  ASSERT_EQ(s.run(registration("Secret1") + "key Esc Esc\n").exitCode, 0);
  const uint8_t key = static_cast<uint8_t>(s.readFile("PQD@SYS")[10]);
  writeHeldSecretFiles(s, key);
  writeHeldSecretFiles(s, key, "PQD@SEC.MEM", "PQD@SEC.MMK", "MEMO KEPT");
  s.writeFile("PQD@SEC.TEL", s.readFile("PQD@SEC.TEL").substr(0, 384));
  const std::string data = s.readFile("PQD@SEC.TEL");
  const std::string marks = s.readFile("PQD@SEC.TMK");
  ScenarioResult r = s.run(std::string(kSecret) + "expect 6 25 \"PASSWORD\"\n" + typed("Secret1") + kSecret +
                           "expect 6 36 \"READ ERROR !!\"\nkey Esc\n" + "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n" +
                           kSecretOpen + "click 411 325\nexpectpx 32 296 \"M E M O\"\n" + kSecretOpen + "text\n" +
                           "key Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "MISMATCH")) << r.output;
  EXPECT_TRUE(contains(r.output, "DATA ITEMS          1")) << r.output;
  EXPECT_EQ(s.readFile("PQD@SEC.TEL"), data);
  EXPECT_EQ(s.readFile("PQD@SEC.TMK"), marks);
}

TEST_F(SecretScenario, AFailedRegistrationLeavesTheAreaClosed) {
  const std::string settings = s.readFile("PQD@SYS");
  ScenarioResult r = s.run(std::string(kSecret) + "key F2\n" + typed("pw") + kSecret + "expect 6 36 \"DISK FULL !!\"\n" +
                               "key Esc\nexpect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n" + kSecretShut + "key Esc Esc\n",
                           {"--faults", "PQD@SYS.NEW:write:1:full"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(s.readFile("PQD@SYS"), settings);
  EXPECT_FALSE(s.exists("PQD@SYS.NEW"));
}

}  // namespace

namespace {

// One item typed in each card mode and moved into the secret area, the
// password changed on the way: no file the program wrote shows any of the
// texts or either password.
TEST_F(SecretScenario, NoFileShowsAMovedTextOrAPassword) {
  const struct {
    const char *modeKey;
    std::vector<std::string> fields;
    const char *secretFile;
  } modes[] = {
      {"F1", {"QUOKKA PAUL", "0800123987"}, "PQD@SEC.TEL"},
      {"F2", {"WOMBAT WORKS", "DINGO DAN"}, "PQD@SEC.BSI"},
      {"F3", {"PLATYPUS NOTE"}, "PQD@SEC.MEM"},
  };
  std::vector<std::string> texts;
  bool first = true;
  for (const auto &m : modes) {
    std::string script = std::string("key ") + m.modeKey + "\nkey F2\n";
    for (size_t k = 0; k < m.fields.size(); ++k) {
      script += (k > 0 ? "key F3\n" : "") + typed(m.fields[k]);
      texts.push_back(m.fields[k]);
    }
    script += "key F4\nkey F6\ntype \"7\"\n" + typed("Kangaroo9") + kSecret;
    script += first ? "" : "expect 11 42 \" TRANSFER ?\"\n";
    script += std::string("type \"y\"\n") + kSecretOpen + "expect 4 2 \"" + m.fields[0].substr(0, 10) + "\"\n" +
              "key Esc Esc Esc\n";
    ScenarioResult r = s.run(script);
    ASSERT_EQ(r.exitCode, 0) << m.modeKey << r.output;
    EXPECT_TRUE(s.exists(m.secretFile)) << m.secretFile;
    first = false;
  }
  // And a change of the password.
  ScenarioResult r = s.run(opening("Kangaroo9") + "key F1\n" + kSecret + "key F2 F6\ntype \"4\"\n" +
                           typed("Emu7Emu7") + kSecret + "key Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  texts.push_back("Kangaroo9");
  texts.push_back("Emu7Emu7");
  const std::string files = allFiles(s);
  for (const std::string &plain : texts) {
    EXPECT_FALSE(contains(files, plain)) << plain;
  }
  r = s.run(opening("Emu7Emu7") + "key Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace

namespace {

// A schedule item as the open area's files hold it: the record and its key.
void writeOpenScheduleItem(const Scenario &s, int hour, const std::string &text) {
  std::string data = text + '\xFF';
  data.resize(384, '\0');
  data += std::string(384, '\xFF');
  const char key[12] = {126, 12, 22, static_cast<char>(hour), 0, static_cast<char>(0xFF), static_cast<char>(0xFF),
                        8, 45, 0, 1, 0};
  std::string mark = std::string("\x01\x00", 2) + std::string(key, 12);
  mark.resize(30002, '\0');
  s.writeFile("PQDTOOL.SCH", data);
  s.writeFile("PQDTOOL.SMK", mark);
}

int keyCount(const std::string &markFile) {
  return markFile.size() < 2 ? 0 : static_cast<uint8_t>(markFile[0]) | (static_cast<uint8_t>(markFile[1]) << 8);
}

constexpr const char *kScheduleIcon = "click 465 330\n";

TEST_F(SecretScenario, ScheduleItemsMoveWithTheirKeysAndAnAlarmClashKeepsOneAtHome) {
  // Tuesday 22 December, 9:00 with the alarm at 8:45: into the secret area.
  writeOpenScheduleItem(s, 9, "DENTIST");
  const std::string moveIn = "key F4 F2 F6\ntype \"7\"\n" + typed("Sched1") + kSecret +
                             "expect 11 42 \" TRANSFER ?\"\ntype \"y\"\n";
  ScenarioResult r = s.run(moveIn + kSecretOpen + "key Esc Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(s.exists("PQDTOOL.SCH"));
  const std::string secretMark = s.readFile("PQD@SEC.SMK");
  ASSERT_EQ(keyCount(secretMark), 1);
  EXPECT_EQ(secretMark.substr(2, 10), std::string("\x7e\x0c\x16\x09\x00\xff\xff\x08\x2d\x00", 10));
  const std::string files = allFiles(s);
  EXPECT_FALSE(contains(files, "DENTIST"));
  EXPECT_FALSE(contains(files, "Sched1"));

  // Another item of the same date with the same alarm time stays open.
  writeOpenScheduleItem(s, 10, "DOCTOR");
  r = s.run(moveIn + kSecretShut + "key Esc Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(keyCount(s.readFile("PQDTOOL.SMK")), 1);
  EXPECT_TRUE(contains(s.readFile("PQDTOOL.SCH"), "DOCTOR"));
  EXPECT_EQ(s.readFile("PQD@SEC.SMK"), secretMark);

  // Back into the open area, where DOCTOR would clash in turn: it stays
  // secret; without DOCTOR it moves, and no password is asked.
  const std::string moveBack = opening("Sched1") + kScheduleIcon +
                               "key F2 F6\ntype \"7\"\nexpect 7 39 \"TRANSFER TO OPEN AREA\"\ntype \"y\"\n";
  r = s.run(moveBack + kSecretOpen + "key Esc Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(s.readFile("PQD@SEC.SMK"), secretMark);
  std::filesystem::remove(s.data() + "/PQDTOOL.SCH");
  std::filesystem::remove(s.data() + "/PQDTOOL.SMK");
  r = s.run(moveBack + kSecretShut + "key Esc Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string openMark = s.readFile("PQDTOOL.SMK");
  ASSERT_EQ(keyCount(openMark), 1);
  EXPECT_EQ(openMark.substr(2, 10), secretMark.substr(2, 10));
  EXPECT_TRUE(contains(s.readFile("PQDTOOL.SCH"), "DENTIST"));
  EXPECT_FALSE(s.exists("PQD@SEC.SCH"));
}

}  // namespace

namespace {

TEST_F(SecretScenario, ClearStartsTheEntryAgainAndAFailedChangeKeepsTheOldPassword) {
  // CLEAR during the entry throws away what was typed.
  ScenarioResult r = s.run(std::string(kSecret) + "key F2\n" + typed("abc") + "key F1\n" + typed("pw") + kSecret +
                           kSecretOpen + "key Esc Esc\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string before = s.readFile("PQD@SYS");
  // The change fails on a full disk: the area stays open, the file as it was.
  r = s.run(opening("pw") + "key F1\n" + kSecret + "key F2 F6\ntype \"4\"\n" + typed("newpw") + kSecret +
                "expect 6 36 \"DISK FULL !!\"\nkey Esc\n" + kSecretOpen + "key Esc Esc\n",
            {"--faults", "PQD@SYS.NEW:write:1:full"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(s.readFile("PQD@SYS"), before);
  EXPECT_FALSE(s.exists("PQD@SYS.NEW"));
  r = s.run(std::string(kSecret) + mismatch("abcpw") + mismatch("newpw") + typed("pw") + kSecret + kSecretOpen +
            "key Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
