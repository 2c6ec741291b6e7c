// The line editor's edge cases as a table, and the bounded text editor with
// the password's limit and mask.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor_script.h"
#include "frame/frame_state.h"
#include "frame/settings.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "screen/line_editor.h"
#include "store/itemtext.h"

namespace {

using editor_script::cells;
using editor_script::decode;
using editor_script::encode;
using editor_script::feed;
using editor_script::script;

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor_script::bringUpEditingScreen();
  }
  void TearDown() override { hostInstall(nullptr); }
};

// One row is one call of editLine at cell (10, 10). The cursor starts startLength places into the
// text, so "ABCD" with 1 has Del remove the B. The result counts up to the last character that is
// not blank, or through a separator or line break: "ABC  " gives 3, "ABCDE|GH" gives 6.
struct LineCase {
  const char *name;
  std::string text;  // in the notation of editor_script::encode
  int startLength;
  int n;
  int kind;
  int position;  // the shared cursor position P at the start
  std::vector<std::string> keys;
  std::string expected;
  int result;
  int endKey;
  std::string screen;  // cells from (10, 10) afterwards; empty: not checked
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase; without it a failing row would be printed as raw bytes.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class LineEditorCases : public LineEditorTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineEditorCases, EditTheLineAsTheRulesSay) {
  const LineCase &c = GetParam();
  // Zeroed, so the encoded text ends in a NUL without one being copied. The copy is not checked
  // against the size: a row's text and its n + 1 places have to fit in 64 bytes.
  uint8_t text[64] = {};
  const std::string bytes = encode(c.text);
  std::memcpy(text, bytes.data(), bytes.size());
  editor.editKind = c.kind;
  editor.position = c.position;
  feed(c.keys);
  // No row expects 99, so a call that leaves endKey or byMouse unwritten fails the checks below.
  int endKey = 99, byMouse = 99;
  const int result = editLine(10, 10, c.startLength, c.n, &endKey, &byMouse, text);
  EXPECT_EQ(decode(text, c.n + 1), c.expected);
  EXPECT_EQ(text[c.n], 0) << "the NUL behind the n places";
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(endKey, c.endKey);
  EXPECT_EQ(byMouse, 0);
  EXPECT_EQ(script.overrun, 0) << "the call did not end on the last key";
  EXPECT_EQ(editor.cursorColour, kWhite);
  if (!c.screen.empty()) {
    setTextCursorVisible(0);
    EXPECT_EQ(cells(10, 10, static_cast<int>(c.screen.size())), c.screen);
  }
}

// An endKey of 0 marks a line that ended by itself when its last place was filled: the twenty x
// need no Esc. With "ABC" and n 3, X after Right lands on the last place, giving "ABX", and byte 3
// stays NUL. The lambda at the end turns name into the test's name, so names have to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEditorCases,
    ::testing::Values(
        LineCase{"TwentyCharactersFillTheLine", "", 0, 20, 1, 0, {std::string(20, 'x')}, std::string(20, 'x'), 20, 0,
                 std::string(20, 'x')},
        LineCase{"RightPadsWithSpaces", "AB", 2, 10, 1, 0, {"<Right>", "<Right>", "C", "<Esc>"}, "AB  C", 5, 27,
                 "AB  C"},
        LineCase{"RightAtTheEndKeepsTheTerminator", "ABC", 3, 3, 1, 0, {"<Right>", "X"}, "ABX", 3, 0, "ABX"},
        LineCase{"InsWithOnlyBlanksAfterDoesNothing", "AB   ", 2, 10, 1, 0, {"<Ins>", "<Esc>"}, "AB   ", 2, 27, ""},
        LineCase{"InsWithTheLastPlaceTakenDoesNothing", "ABCDE", 1, 5, 1, 0, {"<Ins>", "<Esc>"}, "ABCDE", 5, 27,
                 "ABCDE"},
        LineCase{"InsOpensASpace", "ABC", 1, 10, 1, 0, {"<Ins>", "<Esc>"}, "A BC", 4, 27, "A BC"},
        LineCase{"TrailingSpacesAreNotCounted", "ABC  ", 0, 10, 1, 0, {"<Esc>"}, "ABC  ", 3, 27, ""},
        LineCase{"ASeparatorEndsTheResult", "ABCDE|GH", 0, 10, 1, 0, {"<Esc>"}, "ABCDE|GH", 6, 27, ""},
        LineCase{"ALineBreakEndsTheResult", "AB~", 0, 10, 1, 0, {"<Esc>"}, "AB~", 3, 27, ""},
        LineCase{"ABlankTextIsEmpty", "   ", 0, 10, 1, 0, {"<Esc>"}, "   ", 0, 27, ""},
        LineCase{"DelPullsTheRestLeft", "ABCD", 1, 10, 1, 0, {"<Del>", "<Esc>"}, "ACD", 3, 27, "ACD "},
        LineCase{"DelOnTheEndDoesNothing", "AB", 2, 10, 1, 0, {"<Del>", "<Esc>"}, "AB", 2, 27, "AB "},
        LineCase{"BackspaceRemovesTheCharacterBefore", "ABCD", 2, 10, 1, 0, {"<BS>", "x", "<Esc>"}, "AxD", 3, 27,
                 "AxD "},
        LineCase{"BackspaceAtTheStartDoesNothing", "AB", 0, 10, 1, 0, {"<BS>", "<Esc>"}, "AB", 2, 27, ""},
        LineCase{"LeftAtTheStartEndsTheScheduleText", "AB", 0, 10, 3, 0, {"<Left>"}, "AB", 2, 29, ""},
        LineCase{"LeftAtTheStartElsewhereStays", "AB", 0, 10, 1, 0, {"<Left>", "x", "<Esc>"}, "xB", 2, 27, ""},
        LineCase{"EnterEnds", "AB", 2, 10, 1, 0, {"<Enter>"}, "AB", 2, 13, ""},
        LineCase{"ShiftPgUpEnds", "AB", 2, 10, 1, 0, {"<S-PgUp>"}, "AB", 2, 154, ""},
        LineCase{"AFunctionKeyEnds", "AB", 2, 10, 1, 0, {"<F4>"}, "AB", 2, 131, ""},
        LineCase{"F9PagesTheBar", "AB", 2, 10, 1, 0, {"<F9>", "C", "<Esc>"}, "ABC", 3, 27, ""},
        // P shares the field editor's limit: at 383 the cursor stays put.
        LineCase{"TheLastPlaceOfTheItemHoldsTheCursor", "", 0, 5, 1, 383, {"ABC", "<Esc>"}, "C", 1, 27, ""}),
    [](const ::testing::TestParamInfo<LineCase> &param) { return std::string(param.param.name); });

// With dataInState 1 the call returns -1 on the typed character, although no end key was fed; with
// 0 the same Q stays in the line until Esc and counts as 1.
TEST_F(LineEditorTest, TheSearchLineHandsOverOnlyWithSomethingShown) {
  frameState.dataInState = 1;
  uint8_t text[16] = {};
  editor.editKind = kEditSearchLine;
  feed({"Q"});
  int endKey = 0, byMouse = 0;
  EXPECT_EQ(editLine(10, 10, 0, 10, &endKey, &byMouse, text), -1);
  frameState.dataInState = 0;
  std::memset(text, 0, sizeof text);
  feed({"Q", "<Esc>"});
  EXPECT_EQ(editLine(10, 10, 0, 10, &endKey, &byMouse, text), 1);
  EXPECT_EQ(endKey, kKeyEsc);
}

// P and the cursor's column move together: two characters bring P from 372 to 374 and the cursor
// from column 10 to 12. The pixel read is x 12 * 8 = 96 and y 335 - 140 = 195. It is still red
// after Esc, while cursorColour is already white again.
TEST_F(LineEditorTest, TheCursorTurnsRedFrom374AndBackToWhiteAtTheEnd) {
  uint8_t text[16] = {};
  editor.position = 372;
  feed({"AB", "<Esc>"});
  int endKey = 0, byMouse = 0;
  editLine(10, 10, 0, 10, &endKey, &byMouse, text);
  // The cursor was drawn red once P reached 374, two cells in.
  EXPECT_EQ(readPixel(12 * 8, 335 - 10 * 14), kRed);
  EXPECT_EQ(editor.position, 374);
  EXPECT_EQ(editor.cursorColour, kWhite);
}

TEST_F(LineEditorTest, AClickEndsTheLine) {
  systemSettings.mouseInUse = 1;
  mouseHostSetPresent(true);
  ASSERT_EQ(mouseInit(), 0);
  uint8_t text[16] = {};
  feed({"AB", "@100,100"});
  int endKey = 0, byMouse = 0;
  EXPECT_EQ(editLine(10, 10, 0, 10, &endKey, &byMouse, text), 2);
  EXPECT_EQ(endKey, -1);
  EXPECT_EQ(byMouse, 1);
}

// --- The bounded text editor ----------------------------------------------

class BoundedTextTest : public LineEditorTest {
 protected:
  struct Outcome {
    int result = 0, endKey = 0, byMouse = 0, column = 36, row = 6, line = 0;
  };
  Outcome run(int limit, const std::vector<std::string> &keys) {
    feed(keys);
    Outcome o;
    editor.position = 0;
    o.result = editBoundedText(&o.column, &o.row, &o.line, 0, kCardLineWidth, &o.endKey, &o.byMouse, &lines_, &item_,
                               limit);
    return o;
  }
  // Neighbouring letters differ, which lets a test tell a replaced character from a kept one:
  // index 159 is d, index 160 is e.
  std::string typed(int count) {
    std::string s;
    for (int k = 0; k < count; ++k) {
      s += static_cast<char>('a' + k % 26);
    }
    return s;
  }
  ItemBuffer item_{};
  LineLengths lines_{};
};

TEST_F(BoundedTextTest, ThePasswordKeepsAtMost160CharactersAndEndsOnEnter) {
  frameState.currentMode = kModeSecret;
  editor.editKind = kEditDataInput;
  const std::string keys = typed(161);
  const Outcome o = run(160, {keys, "<Enter>"});
  EXPECT_EQ(o.endKey, kKeyEnter);
  EXPECT_EQ(script.overrun, 0);
  std::string expected = keys.substr(0, 159) + keys[160];  // the 161st replaces the 160th
  EXPECT_EQ(decode(item_.text, kItemSize), expected);
  EXPECT_EQ(editor.position, 159);
  for (int k = 160; k < kItemBufferSize; ++k) {
    ASSERT_EQ(item_.text[k], 0) << k;
  }
}

TEST_F(BoundedTextTest, ThePasswordIsNeverShownInTheClear) {
  frameState.currentMode = kModeSecret;
  editor.editKind = kEditDataInput;
  // 40 characters: one full line, a second one; Up and Down scroll nothing
  // but PgUp on the first page redraws nothing either; Enter ends.
  run(160, {"secretpasswordsecretpasswordsecretpasswo", "<BS>", "<Left>", "<Del>", "<Enter>"});
  setTextCursorVisible(0);
  const std::string screen = decodeScreen();
  // The typed text is all lower case, so one lower-case letter anywhere on the screen counts as
  // shown; nothing else drawn here may use one.
  for (char c = 'a'; c <= 'z'; ++c) {
    EXPECT_EQ(screen.find(c), std::string::npos) << c;
  }
  // Of the 40 characters Backspace removes the last, Left steps back one and Del removes the one
  // there. That leaves 38: 32 stars on the first line and 6 on the second, followed by a blank
  // cell.
  EXPECT_EQ(cells(36, 6, 32), std::string(32, '*'));
  EXPECT_EQ(cells(36, 7, 7), "****** ");
}

// With 160 as the limit, red begins at 150 characters in kModeSecret but already at 149 in mode 0.
// Unlike editLine, this editor can return with the cursor colour still red, so it is read after
// the call.
TEST_F(BoundedTextTest, TheCursorTurnsRedTenBeforeTheLimit) {
  struct Case {
    const char *name;
    int mode;
    int typedCount;
    int colour;
  } cases[] = {
      {"149 typed", kModeSecret, 149, kWhite},
      {"150 typed", kModeSecret, 150, kRed},
      {"148 typed in mode 0", 0, 148, kWhite},
      {"149 typed in mode 0", 0, 149, kRed},
  };
  for (const Case &c : cases) {
    // GoogleTest runs SetUp once per test, not per case. Calling it again starts each case from a
    // fresh screen, as a white case follows a red one. It does not clear item_, so later cases
    // type over the earlier text.
    SetUp();
    frameState.currentMode = static_cast<int16_t>(c.mode);
    editor.editKind = kEditDataInput;
    run(160, {typed(c.typedCount), "<Enter>"});
    EXPECT_EQ(editor.cursorColour, c.colour) << c.name;
  }
}

// Left goes from behind the B onto it, and both Rights stay there because B is the last character,
// so x replaces it. Enter then adds a line break, which decode writes as ~, and the call goes on
// until Esc.
TEST_F(BoundedTextTest, OtherKindsBreakLinesOnEnterAndStopRightOnTheLastCharacter) {
  editor.editKind = kEditSearchLine;
  editor.lineLabels[0] = 0;
  const Outcome o = run(160, {"AB", "<Left>", "<Right>", "<Right>", "x", "<Enter>", "C", "<Esc>"});
  EXPECT_EQ(decode(item_.text, kItemSize), "Ax~C");
  EXPECT_EQ(o.endKey, kKeyEsc);
  EXPECT_EQ(editor.lineLabels[0], kNoLineLabel);
}

TEST_F(BoundedTextTest, FunctionKeysEndOnlyWithAMeaning) {
  editor.editKind = kEditDataInput;
  input.keyBarPage = 1;
  // Page 1: F7 means nothing, F9 pages on, F4 on page 2 is COMBINE and ends.
  const Outcome o = run(160, {"<F7>", "<F9>", "<F4>"});
  EXPECT_EQ(o.endKey, 131);
  EXPECT_EQ(input.keyBarPage, 2);
}

}  // namespace
