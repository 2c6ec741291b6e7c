// The FUNCTION menu: its layouts as the screen shows them, the choice of an
// entry with its confirmations, the CODE picker, MESSAGE EDIT with its title
// file (a damaged one too) and FILE CHANGE with its name limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor_script.h"
#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "store/file_names.h"
#include "function/function_menu.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/vectors.h"
#include "platform/video.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"

namespace {

using editor_script::feed;
using editor_script::screenCells;
using editor_script::script;

// Plays scripted keys, clicks and snapshots into functionMenu and checks its result, the screen,
// the title file and the shared state it leaves. The menu works on global state, so SetUp first
// resets the modules, then sets the data directory, enters graphics mode and installs the font.
// feed supplies the events, and script records the snapshots and how far the events were used.
// Tests set their own mode, data state and key bar page after SetUp and before the menu opens.
// Tests with a table of cases call SetUp again for each case, so that nothing carries over from
// the one before.
class FunctionMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pqd-function-XXXXXX";
    // mkdtemp writes the unique part of the name into pattern, which therefore has to be a
    // writable array. Each call makes a new directory, so a repeated SetUp starts without a title
    // file.
    directory_ = mkdtemp(pattern);
    resetDos();
    resetVectors();
    resetVideo();
    resetKeyboard();
    resetMouse();
    resetInput();
    resetGraphics();
    resetFrameState();
    resetSystemSettings();
    resetMessages();
    resetEditor();
    resetItemStore();
    resetFunctionMenu();
    resetDataSetNames();
    dosSetDataDirectory(directory_.c_str());
    installCriticalErrorHandling();
    enterGraphicsMode();
    installScreenFont();
    frameState.currentMode = kModeTelephone;
    // Tests that press F4 as SET change this to page 3 after SetUp.
    input.keyBarPage = 2;
    for (int k = 0; k < kFreeTitleCount; ++k) {
      std::snprintf(labels_[k], kFreeLabelSize, "FREE %d", k + 1);
    }
    // The menu works on this array in place, so a test sees stored titles in labels_ without
    // asking for them.
    functionMenuState.freeLabels = labels_;
  }
  void TearDown() override {
    hostInstall(nullptr);
    dosCloseAll();
    std::filesystem::remove_all(directory_);
  }

  // A file that can't be opened gives an empty string, the same as an empty file.
  std::string file(const char *name) const {
    std::ifstream in(directory_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void writeFile(const char *name, const std::string &bytes) const {
    std::ofstream out(directory_ + "/" + name, std::ios::binary);
    out << bytes;
  }
  // The ten menu rows as the first snapshot shows them.
  static std::vector<std::string> menuRows() {
    std::vector<std::string> rows;
    EXPECT_FALSE(script.snapshots.empty());
    for (int k = 0; k < 10 && !script.snapshots.empty(); ++k) {
      // Position k of the menu stands on text row 9 + k, from column 36. A position without an
      // entry reads as an empty string.
      rows.push_back(screenCells(script.snapshots[0], 36, 9 + k, 32));
    }
    return rows;
  }

  std::string directory_;
  char labels_[kFreeTitleCount][kFreeLabelSize] = {};
};

// --- layouts ------------------------------------------------------------

struct LayoutCase {
  const char *name;
  // Usually the same as currentMode. The secret screen (6) and the editing of a field (7) differ:
  // they open the menu while the current mode is still 1.
  int mode;  // the menu's argument
  int currentMode;
  int dataIn;
  int secret;
  // The index is also the digit that picks the entry, so an empty string keeps the later ones in
  // their places.
  std::vector<std::string> rows;  // positions 0 .. 9
};

// googletest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class FunctionLayouts : public FunctionMenuTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FunctionLayouts, ShowTheEntriesOfTheSituation) {
  const LayoutCase &c = GetParam();
  frameState.currentMode = static_cast<int16_t>(c.currentMode);
  frameState.dataInState = static_cast<int16_t>(c.dataIn);
  itemStore.secretSwitch = static_cast<int16_t>(c.secret);
  // Static because the snapshot hook is a lambda without captures. It keeps its value from one
  // parameter to the next, hence the clear below.
  static std::string title;
  title.clear();
  feed({"<snapshot>", "<Esc>"});
  script.atSnapshot = [] { title = decodeTextAt(312, 227, 15); };
  EXPECT_EQ(functionMenu(c.mode), -1);
  EXPECT_EQ(menuRows(), c.rows);
  EXPECT_EQ(title, "F U N C T I O N");
}

// Position 0 in five layouts: telephone (open and secret area), business card, memo and schedule,
// each with data in.
const std::string kDel0 = "0 UNMARKED DATA ITEM DELETE";

// The rows differ in a few places worth watching: FILE CHANGE goes away in the secret area,
// position 2 is filled for business cards alone, position 7 names the area the item would move to,
// and position 8 is DATE CHANGE for schedules. The last argument makes the case name part of the
// test name.
INSTANTIATE_TEST_SUITE_P(
    Table, FunctionLayouts,
    ::testing::Values(
        LayoutCase{"TelephoneOut", 1, 1, 0, 0,
                   {"0 FILE CHANGE", "", "", "3 DATA COMMUNICATION", "", "", "", "", "8 FILE CONVERT", "9 CODE"}},
        LayoutCase{"CalendarOut", 5, 5, 0, 0, {"0 FILE CHANGE", "", "", "3 DATA COMMUNICATION", "", "", "", "", "", ""}},
        LayoutCase{"ScheduleOut", 4, 4, 0, 0, {"0 FILE CHANGE", "", "", "3 DATA COMMUNICATION", "", "", "", "", "", "9 CODE"}},
        LayoutCase{"TelephoneOutInTheSecretArea", 1, 1, 0, 1,
                   {"", "", "", "3 DATA COMMUNICATION", "", "", "", "", "8 FILE CONVERT", "9 CODE"}},
        LayoutCase{"TelephoneIn", 1, 1, 1, 0,
                   {kDel0, "1 MESSAGE EDIT (FREE 1 - 6)", "", "3 DATA COMMUNICATION", "4 DATA ITEM EDIT",
                    "5 INDIVIDUAL DATA ITEM DELETE", "6 DATA ITEM COPY", "7 DATA ITEM TO SECRET AREA", "8 FILE CONVERT",
                    "9 CODE"}},
        LayoutCase{"TelephoneInInTheSecretArea", 1, 1, 1, 1,
                   {kDel0, "1 MESSAGE EDIT (FREE 1 - 6)", "", "3 DATA COMMUNICATION", "4 DATA ITEM EDIT",
                    "5 INDIVIDUAL DATA ITEM DELETE", "6 DATA ITEM COPY", "7 DATA ITEM TO OPEN AREA", "8 FILE CONVERT",
                    "9 CODE"}},
        LayoutCase{"BusinessCardIn", 2, 2, 1, 0,
                   {kDel0, "1 MESSAGE EDIT (FREE 1 - 6)", "2 MULTIPLE DATA ITEM EDIT", "3 DATA COMMUNICATION",
                    "4 DATA ITEM EDIT", "5 INDIVIDUAL DATA ITEM DELETE", "6 DATA ITEM COPY",
                    "7 DATA ITEM TO SECRET AREA", "8 FILE CONVERT", "9 CODE"}},
        LayoutCase{"MemoIn", 3, 3, 1, 0,
                   {kDel0, "", "", "3 DATA COMMUNICATION", "4 DATA ITEM EDIT", "5 INDIVIDUAL DATA ITEM DELETE",
                    "6 DATA ITEM COPY", "7 DATA ITEM TO SECRET AREA", "8 FILE CONVERT", "9 CODE"}},
        LayoutCase{"ScheduleIn", 4, 4, 1, 0,
                   {kDel0, "", "", "3 DATA COMMUNICATION", "4 DATA ITEM EDIT", "5 INDIVIDUAL DATA ITEM DELETE",
                    "6 DATA ITEM COPY", "7 DATA ITEM TO SECRET AREA", "8 DATE CHANGE", "9 CODE"}},
        LayoutCase{"CalendarIn", 5, 5, 1, 0,
                   {"0 MULTIPLE MONTH HIGHLIGHT CLEAR", "", "", "3 DATA COMMUNICATION", "", "5 ONE-MONTH HIGHLIGHT CLEAR",
                    "", "", "", ""}},
        LayoutCase{"SecretScreen", 6, 1, 0, 1, {"", "", "", "", "4 DATA ITEM EDIT", "", "", "", "", ""}},
        LayoutCase{"EditingAField", 7, 1, 1, 0, {"", "", "", "", "", "", "", "", "", "9 CODE"}}),
    [](const ::testing::TestParamInfo<LayoutCase> &param) { return std::string(param.param.name); });

// --- choosing -------------------------------------------------------------

TEST_F(FunctionMenuTest, ChoosingAnEntry) {
  systemSettings.mouseInUse = 1;
  mouseHostSetPresent(true);
  struct Case {
    const char *name;
    int dataIn;
    // Clicks are x,y in pixels with y growing upwards and text row r starting at 336 - 14 * r. So
    // y 130 lies in row 15, which is 9 + 6 and picks position 6. The answers stand on row 14 (from
    // y 140) and begin at x 304: YES covers 344 to 367 and NO 424 to 439, which is where 350 and
    // 430 fall.
    std::vector<std::string> events;
    // -1 stands for a menu closed without a choice as well as for a confirmation answered with no.
    int result;
  } cases[] = {
      {"an empty position does nothing", 1, {"2", "x", "<Esc>"}, -1},
      {"a digit picks", 1, {"4"}, kFnDataItemEdit},
      {"the FUNCTION key closes", 1, {"<F6>"}, -1},
      {"a click on row 6 picks", 1, {"@300,130"}, kFnDataItemCopy},
      {"a later entry is only returned", 1, {"3"}, kFnDataCommunication},
      {"delete asks and Y says yes", 1, {"5", "q", "Y"}, kFnIndividualDelete},
      {"delete asks and n says no", 1, {"5", "n"}, -1},
      {"a click on YES", 1, {"5", "@350,145"}, kFnIndividualDelete},
      {"a click on NO", 1, {"0", "@430,145"}, -1},
      {"unmarked delete asks", 1, {"0", "<Esc>"}, -1},
      {"unmarked delete, yes", 1, {"0", "y"}, kFnUnmarkedDelete},
  };
  for (const Case &c : cases) {
    // Resets the settings and the mouse too, so the mouse is switched on again after it and before
    // mouseInit.
    SetUp();
    systemSettings.mouseInUse = 1;
    mouseHostSetPresent(true);
    ASSERT_EQ(mouseInit(), 0);
    frameState.dataInState = static_cast<int16_t>(c.dataIn);
    feed(c.events);
    EXPECT_EQ(functionMenu(kModeTelephone), c.result) << c.name;
    // Together with the overrun check this shows that the menu closed exactly on the last event. A
    // key the confirmation does not know, such as q, is used up without an answer.
    EXPECT_EQ(script.next, c.events.size()) << c.name;
    EXPECT_EQ(script.overrun, 0) << c.name;
  }
}

TEST_F(FunctionMenuTest, TheConfirmationsAskTheirQuestion) {
  frameState.dataInState = 1;
  static std::vector<std::string> asked;
  asked.clear();
  // One script serves two calls: the first n closes the menu with -1, and the second call goes on
  // at the 0.
  feed({"5", "<snapshot>", "n", "0", "<snapshot>", "n"});
  script.atSnapshot = [] {
    // Each snapshot adds the question and then its answers, so the two confirmations give four
    // strings.
    asked.push_back(decodeTextAt(296, 160, 29));
    asked.push_back(decodeTextAt(304, 140, 24));
  };
  functionMenu(kModeTelephone);
  functionMenu(kModeTelephone);
  const std::vector<std::string> expected = {
      "INDIVIDUAL DATA ITEM DELETE ?", " YES (Y) / NO (N)   ",
      "UNMARKED DATA ITEM DELETE ?  ", "     YES (Y) / NO (N)   "};
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], expected[0]);
  // Leaves the first four of the 24 places out of the comparison.
  EXPECT_EQ(asked[1].substr(asked[1].size() - 20), expected[1]);
  // The question is 27 characters long, two fewer than were read; what stands behind it is not
  // compared.
  EXPECT_EQ(asked[2].substr(0, 27), expected[2].substr(0, 27));
  EXPECT_EQ(asked[3], expected[3]);
}

TEST_F(FunctionMenuTest, TheScreenUnderTheMenuComesBack) {
  // A pattern where the menu opens; the menu, its confirmation and CODE
  // draw over it, and all of it goes when the menu closes.
  for (int x = 286; x <= 545; x += 3) {
    // Lines one pixel wide at every third x. Their colour runs from 1 to 7 and is never 0: x 286
    // gives 1 + 6 = 7, x 289 gives 1 + 2 = 3.
    drawBox(x, 50, x, 245, 1 + x % 7, 1);
  }
  // The area is 545 - 286 + 1 = 260 pixels wide and 245 - 50 + 1 = 196 high; the buffer has a byte
  // for each and four more.
  std::vector<uint8_t> before(4 + 260 * 196);
  saveScreenRect(286, 50, 545, 245, before.data());
  frameState.dataInState = 1;
  feed({"9", "<Right>", "<Esc>"});
  EXPECT_EQ(functionMenu(kModeTelephone), kFnCode);
  std::vector<uint8_t> after(before.size());
  saveScreenRect(286, 50, 545, 245, after.data());
  EXPECT_EQ(after, before);
}

// --- CODE -------------------------------------------------------------------

TEST_F(FunctionMenuTest, CodePicksTheOrganizersCharacters) {
  struct Case {
    const char *name;
    std::vector<std::string> keys;
    // In the cases away from the first place the code is 0xA5 plus the index: four rows of 15 and
    // four to the right make 64 and 0xE5, five rows and one make 76, and the last place is 82 and
    // 0xF7. Index 0 does not follow this and gives 0xA0.
    int code;
  } cases[] = {
      {"the first one", {"<F4>"}, 0xA0},
      {"index 64 is 0xE5", {"<Down>", "<Down>", "<Down>", "<Down>", "<Right>", "<Right>", "<Right>", "<Right>", "<F4>"},
       0xE5},
      {"right on the last one stays",
       {"<Down>", "<Down>", "<Down>", "<Down>", "<Down>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>",
        "<Right>", "<Right>", "<Right>", "<Right>", "<F4>"},
       0xF7},
      {"down beyond the last row stays", {"<Right>", "<Down>", "<Down>", "<Down>", "<Down>", "<Down>", "<Down>", "<F4>"},
       0xA5 + 76},
      {"left of the first stays", {"<Left>", "<Up>", "<F4>"}, 0xA0},
      {"Esc picks nothing", {"<Right>", "<Esc>"}, 0},
  };
  for (const Case &c : cases) {
    SetUp();
    frameState.dataInState = 1;
    input.keyBarPage = 3;  // F4 is SET
    // The 9 picks CODE in the menu; the keys of the case then go to the picker.
    std::vector<std::string> events = {"9"};
    events.insert(events.end(), c.keys.begin(), c.keys.end());
    feed(events);
    // The result is the same whether a character was picked or Esc pressed. A caller has to look
    // at chosenCode, where 0 means none.
    EXPECT_EQ(functionMenu(kModeTelephone), kFnCode) << c.name;
    EXPECT_EQ(functionMenuState.chosenCode, c.code) << c.name;
    EXPECT_EQ(script.overrun, 0) << c.name;
  }
}

TEST_F(FunctionMenuTest, CodeShowsItsCharactersFifteenToARow) {
  static std::string title;
  static int currentBackground, oldBackground;
  feed({"9", "<Down>", "<Down>", "<Down>", "<Down>", "<Right>", "<Right>", "<Right>", "<Right>", "<snapshot>", "<Esc>"});
  script.atSnapshot = [] {
    title = decodeTextAt(312, 227, 16);
    // Index 64 is the fifth character of the fifth row: column 45, row 18;
    // it is drawn on red, the first one is back on black.
    currentBackground = readPixel(45 * 8, 336 - 18 * 14);
    // The first character stands at column 37, row 10, and neighbours are two columns and two rows
    // apart. So four to the right and four down lead to 37 + 8 = 45 and 10 + 8 = 18.
    oldBackground = readPixel(37 * 8, 336 - 10 * 14);
  };
  functionMenu(kModeTelephone);
  ASSERT_EQ(script.snapshots.size(), 1u);
  EXPECT_EQ(title, "  C O D E       ");
  EXPECT_EQ(currentBackground, kRed);
  EXPECT_EQ(oldBackground, kBlack);
  // 83 characters: five full rows and eight on the sixth.
  EXPECT_EQ(utf8Length(screenCells(script.snapshots[0], 37, 20, 29)), 15);
  // Eight characters with seven gaps take the 15 cells from column 37 to 51, so the rest of the
  // sixth row has to be empty from column 52 on.
  EXPECT_EQ(screenCells(script.snapshots[0], 52, 20, 14), "");
}

// --- MESSAGE EDIT -----------------------------------------------------------

TEST_F(FunctionMenuTest, LoadingFreeLabelsIsBoundedWhateverTheFileHolds) {
  // Record 1: a title of 32 characters with no NUL, an empty one, one of
  // garbage bytes; record 2 empty (0xFF); and junk beyond.
  std::string telephone(kTitleRecordSize, '\0');
  // Titles lie in fields of 32 bytes, so this one fills its field and leaves no room for a NUL.
  // Offsets 64 and 96 below are the third and the fourth field.
  telephone.replace(0, 32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  telephone.replace(64, 5, "\x01\xFE\x7F\xA1Z");
  telephone.replace(96, 6, "OFFICE");
  std::string business(kTitleRecordSize, '\0');
  business[0] = '\xFF';
  // Lies where the second business title would be. The 0xFF at the start of the record has to keep
  // it from being read.
  business.replace(32, 4, "JUNK");
  writeFile("PQDTOOL.NAM", telephone + business + std::string(300, 'j'));

  EXPECT_EQ(loadFreeLabels(kModeTelephone, labels_), 0);
  // A label takes 15 of the title's 32 characters and its NUL.
  EXPECT_STREQ(labels_[0], "ABCDEFGHIJKLMNO");
  EXPECT_STREQ(labels_[1], "FREE 2");  // empty in the file: the label stays
  // Checks the length alone; which characters the garbage bytes turn into is left open.
  EXPECT_EQ(std::strlen(labels_[2]), 5u);
  EXPECT_STREQ(labels_[3], "OFFICE");

  char business_labels[kFreeTitleCount][kFreeLabelSize] = {"B1", "B2", "B3", "B4", "B5", "B6"};
  // A record marked empty is reported as -1 and the caller's labels stay as they were.
  EXPECT_EQ(loadFreeLabels(kModeBusinessCard, business_labels), -1);
  EXPECT_STREQ(business_labels[1], "B2");

  writeFile("PQDTOOL.NAM", "SHORT");
  // The first load replaced this label, so it is put back to show that the failed load changes
  // nothing. The file now has 5 bytes, less than one record.
  std::snprintf(labels_[0], kFreeLabelSize, "FREE 1");
  EXPECT_EQ(loadFreeLabels(kModeTelephone, labels_), -1);
  EXPECT_STREQ(labels_[0], "FREE 1");
}

TEST_F(FunctionMenuTest, MessageEditShowsAtMostThirtyCharactersOfATitle) {
  std::string telephone(kTitleRecordSize, '\0');
  telephone.replace(0, 32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  writeFile("PQDTOOL.NAM", telephone);
  frameState.dataInState = 1;
  feed({"1", "<snapshot>", "<Esc>"});
  // MESSAGE EDIT is carried out inside the menu, so the caller gets -1 here and after storing too.
  EXPECT_EQ(functionMenu(kModeTelephone), -1);
  ASSERT_EQ(script.snapshots.size(), 1u);
  // The line runs from column 36 to 65, which leaves the last two of the 32 characters out of
  // sight.
  EXPECT_EQ(screenCells(script.snapshots[0], 36, 12, 30), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  EXPECT_EQ(screenCells(script.snapshots[0], 66, 12, 1), "·");  // the window's frame, untouched
  // Empty as the file holds it; the cursor's line under the 30th place of
  // the first title lies on the top of the cell below.
  EXPECT_EQ(screenCells(script.snapshots[0], 36, 13, 29), "");
  EXPECT_EQ(screenCells(script.snapshots[0], 65, 13, 1), "·");
  EXPECT_EQ(file("PQDTOOL.NAM"), telephone);  // Esc stores nothing
}

TEST_F(FunctionMenuTest, MessageEditStoresTheTitles) {
  struct Case {
    const char *name;
    int mode;
    std::vector<std::string> keys;
    // What the label shows, the first 15 characters of the stored title. In the telephone case
    // FREE 3 and 24 typed characters make the 30 a line takes, so ORK lands behind FREE 4. The
    // second title is erased with six <BS>, yet FREE 2 is expected again, in the label and in the
    // file.
    std::vector<std::string> labels;
    // One record is 192 bytes. Business cards have the second record, so a new file gets 384.
    size_t fileSize;
  } cases[] = {
      {"telephone",
       kModeTelephone,
       {"<BS>", "<BS>", "<BS>", "<BS>", "<BS>", "<BS>", "HOME", "<Down>", "<BS>", "<BS>", "<BS>", "<BS>", "<BS>",
        "<BS>", "<Enter>", "MOBILE PHONE NUMBER AT WORK", "<F4>"},
       // The 25th character fills the third title; the rest goes on in the fourth.
       {"HOME", "FREE 2", "FREE 3MOBILE PH", "FREE 4ORK", "FREE 5", "FREE 6"},
       192},
      {"business card on a new file", kModeBusinessCard, {"<Up>", "<Down>", "<Down>", "<Down>", "X", "<F4>"},
       {"FREE 1", "FREE 2", "FREE 3", "FREE 4X", "FREE 5", "FREE 6"}, 384},
  };
  for (const Case &c : cases) {
    SetUp();
    static int redrawn;
    redrawn = 0;
    // Set after SetUp, which resets the menu's state. The counter is static so that this lambda
    // can do without captures.
    functionMenuState.redrawLabels = [] { ++redrawn; };
    frameState.currentMode = static_cast<int16_t>(c.mode);
    frameState.dataInState = 1;
    input.keyBarPage = 3;  // F4 is SET
    std::vector<std::string> events = {"1"};
    events.insert(events.end(), c.keys.begin(), c.keys.end());
    feed(events);
    EXPECT_EQ(functionMenu(c.mode), -1) << c.name;
    EXPECT_EQ(script.overrun, 0) << c.name;
    EXPECT_EQ(redrawn, 1) << c.name;
    for (int k = 0; k < kFreeTitleCount; ++k) {
      EXPECT_EQ(labels_[k], c.labels[k]) << c.name << " label " << k;
    }
    const std::string stored = file("PQDTOOL.NAM");
    // Fatal, because substr below throws if the file is shorter than the offset of the record.
    ASSERT_EQ(stored.size(), c.fileSize) << c.name;
    const std::string record = stored.substr((c.mode - 1) * kTitleRecordSize, kTitleRecordSize);
    if (c.mode == kModeBusinessCard) {
      // The telephone record in front was not edited. It is written as empty, with 0xFF and 191
      // zeros, so a later load of telephone labels does not take it for titles.
      EXPECT_EQ(stored.substr(0, kTitleRecordSize), std::string("\xFF") + std::string(191, '\0')) << c.name;
    }
    // Each title whole in its 32-byte field, zeros behind it.
    for (int k = 0; k < kFreeTitleCount; ++k) {
      const std::string field = record.substr(k * kTitleFieldSize, kTitleFieldSize);
      const std::string text = field.substr(0, field.find('\0'));
      // npos means that nothing but zeros follows the text, so no rest of a longer title stays in
      // the field.
      EXPECT_EQ(field.find_first_not_of('\0', text.size()), std::string::npos) << c.name << " field " << k;
      EXPECT_EQ(text.substr(0, 15), c.labels[k]) << c.name << " field " << k;
    }
  }
}

TEST_F(FunctionMenuTest, ATitleFileThatCannotBeOpenedIsNotOverwritten) {
  // The other mode's titles are in the file; an open failure other than
  // "not found" must not make a new, empty file over it.
  std::string telephone(kTitleRecordSize, '\0');
  telephone.replace(0, 4, "KEEP");
  writeFile("PQDTOOL.NAM", telephone + std::string("\xFF") + std::string(191, '\0'));
  // Makes opening the title file fail with access denied although the file exists.
  dosAddFault("PQDTOOL.NAM", kDosOpOpen, 1, kDosAccessDenied, false);
  frameState.currentMode = kModeBusinessCard;
  frameState.dataInState = 1;
  feed({"1", "<Esc>", "<Esc>"});
  EXPECT_EQ(functionMenu(kModeBusinessCard), -1);
  EXPECT_EQ(lastErrorBoxShown, 5);  // "OPEN ERROR !!", and the program goes on
  EXPECT_EQ(file("PQDTOOL.NAM").substr(0, 4), "KEEP");
}

// --- FILE CHANGE --------------------------------------------------------------

TEST_F(FunctionMenuTest, BaseNamesFromTypedNames) {
  struct Case {
    const char *typed;
    int result;
    // The extension is cut off, the name is cut to 8 characters and a doubled backslash in front
    // becomes one. A name of 27 characters passes, since an extension such as .TEL brings it to
    // 31; the one with 29 is refused.
    const char *base;
  } cases[] = {
      {"B:\\DATA\\MYFILE.XYZ", 0, "B:\\DATA\\MYFILE"},
      {"\\\\DATA\\LONGFILENAME", 0, "\\DATA\\LONGFILE"},
      {"\\X", 0, "\\X"},
      {"\\\\X", 0, "\\X"},
      {"C:NAME", 0, "C:NAME"},
      {"B:", -1, ""},
      {"DIR\\", -1, ""},
      {"C:\\ABCDEFGHIJKLMNOPQ\\FILENAME", -1, ""},  // 29 characters
      {"C:\\ABCDEFGHIJKLMNO\\FILENAME", 0, "C:\\ABCDEFGHIJKLMNO\\FILENAME"},  // 27
  };
  for (const Case &c : cases) {
    // Zeroed for each case, so a refused name has to leave an empty string and not the base of the
    // case before.
    char base[kDataSetPathSize] = {};
    EXPECT_EQ(baseNameFromTyped(c.typed, base, sizeof base), c.result) << c.typed;
    EXPECT_STREQ(base, c.base) << c.typed;
  }
}

std::vector<std::string> erase(int count) { return std::vector<std::string>(count, "<BS>"); }

TEST_F(FunctionMenuTest, FileChangeGivesTheDataSetItsNewName) {
  struct Case {
    const char *name;
    std::vector<std::string> keys;
    int result;
    const char *telPath;
  } cases[] = {
      {"another directory", {"B:\\DATA\\MYFILE.XYZ", "<Enter>"}, kFnFileChange, "B:\\DATA\\MYFILE.TEL"},
      {"unchanged", {"PQDTOOL", "<Enter>"}, -1, "PQDTOOL.TEL"},
      {"the same name with an extension", {"PQDTOOL.ABC", "<Enter>"}, -1, "PQDTOOL.TEL"},
      {"cancelled", {"OTHER", "<Esc>"}, -1, "PQDTOOL.TEL"},
      {"no file name stays open", {"B:\\", "<Enter>", "NEW", "<Enter>"}, kFnFileChange, "B:\\NEW.TEL"},
      // 31 characters typed: the line takes 27, the last place takes the rest.
      {"the name is limited", {"\\DDDDDDDDDDDDDDDDDDDD\\FILENAME", "<Enter>"}, kFnFileChange,
       "\\DDDDDDDDDDDDDDDDDDDD\\FILEE.TEL"},
  };
  for (const Case &c : cases) {
    SetUp();
    std::vector<std::string> events = {"0", "<snapshot>"};
    // Seven presses, one for each character of PQDTOOL, which the line offers when it opens.
    const std::vector<std::string> clear = erase(7);
    events.insert(events.end(), clear.begin(), clear.end());
    events.insert(events.end(), c.keys.begin(), c.keys.end());
    feed(events);
    EXPECT_EQ(functionMenu(kModeTelephone), c.result) << c.name;
    EXPECT_EQ(script.overrun, 0) << c.name;
    // After a cancelled or unchanged name the old path has to be still in use. In the limited case
    // a backslash, 20 letters, a backslash and FILEE make 27 characters, and .TEL brings the path
    // to 31.
    EXPECT_STREQ(dataSetPath(kFileTel), c.telPath) << c.name;
    for (int k = 0; k < kDataSetFileCount; ++k) {
      EXPECT_LE(std::strlen(dataSetPath(k)), 31u) << c.name;
    }
    EXPECT_LE(std::strlen(titleFilePath()), 31u) << c.name;
    ASSERT_FALSE(script.snapshots.empty());
    // The snapshot was taken before the erasing, so it shows the current name as the line's first
    // content.
    EXPECT_EQ(screenCells(script.snapshots[0], 37, 14, 28), "PQDTOOL") << c.name;
  }
  // Looks at the state after the last case, which did change the name: the name before the change
  // is kept.
  EXPECT_STREQ(dataSetNames.previousBaseName, "PQDTOOL");
}

}  // namespace
