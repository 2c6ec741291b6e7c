// The field editor on a prepared item: keys fed one at a time through the
// keyboard, the text, the cursor and the screen read back afterwards.
#include <gtest/gtest.h>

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
#include "store/itemtext.h"

namespace {

using editor_script::cells;
using editor_script::decode;
using editor_script::encode;
using editor_script::feed;
using editor_script::script;

// Feeds scripted keys and clicks into real editText calls and compares the text, the cursor, the
// result and the drawn cells with what is expected. SetUp builds a fresh editing screen; run loads
// a notation string into item_, derives line lengths and labels, works out the cursor cell for a
// text position, queues the keys and makes one call. The returned Outcome, text() and the lines_
// member then show what the call did. The editor, input, frame and script globals are shared by
// the tests, so mode or flag changes belong between SetUp and run. The last tests leave the
// fixture aside and call the text placing and inserting helpers directly.
class EditorTest : public ::testing::Test {
 protected:
  // Table-driven tests call this again for each case, because the editor flags, settings and
  // cursor colour set by one case would otherwise reach the next.
  void SetUp() override {
    editor_script::bringUpEditingScreen();
  }
  // The pump that feed installs is global, so it is withdrawn here and does not hand this test's
  // script to a later one.
  void TearDown() override { hostInstall(nullptr); }

  // column, row and line go both ways: run fills in the starting place and editText overwrites it
  // with the place where it stopped.
  struct Outcome {
    int result = 0, endKey = 0, byMouse = 0;
    int column = 0, row = 0, line = 0;
  };

  // Loads the text, puts the cursor on `position` as a mode does for an item
  // loaded for editing, and runs one editText call over the keys.
  Outcome run(const std::string &notation, int position, const std::vector<std::string> &keys,
              int extent = -1) {
    // One notation character becomes one byte, so a position counted in the notation string is
    // also a position in the item.
    const std::string bytes = encode(notation);
    std::memset(&item_, 0, sizeof item_);
    // The zeros from the memset mark the end of a shorter text. A text of kItemSize bytes has no
    // zero behind it, which is why text() also passes the size as a limit.
    std::memcpy(item_.text, bytes.data(), std::min<size_t>(bytes.size(), kItemSize));
    const int width = frameState.currentMode == kModeSchedule ? kScheduleLineWidth : kCardLineWidth;
    splitLines(&item_, &lines_, width);
    buildLineLabels(&lines_, &item_);
    Outcome o;
    int start = 0;
    o.line = 0;
    while (lines_.length[o.line] != 0 && start + lines_.length[o.line] <= position) {
      start += lines_.length[o.line];
      ++o.line;
    }
    o.column = editorOriginColumn() + position - start;
    o.row = editorOriginRow() + o.line;
    // The editor keeps the text position in a global beside the column, row and line passed in, so
    // both must describe the same place before the call.
    editor.position = position;
    feed(keys);
    // A negative extent stands for the byte count of the text. A test passes its own value when
    // the extent should differ from the bytes present.
    o.result = editText(&o.column, &o.row, &o.line, extent < 0 ? static_cast<int>(bytes.size()) : extent, width,
                        &o.endKey, &o.byMouse, &lines_, &item_);
    return o;
  }
  std::string text() const { return decode(item_.text, kItemSize); }

  ItemBuffer item_{};
  LineLengths lines_{};
};

// One editText call from a prepared text; the expected text afterwards, the
// result and the end key (the call is always ended by the last key given).
struct KeyCase {
  // Also the suffix of the generated test name, so it must be unique in the table and made of
  // letters and digits.
  const char *name;
  std::string text;
  int position;
  std::vector<std::string> keys;
  std::string expected;
  // In this table it equals the length of the text after the call, such as 7 for "AxC|DEF". The
  // result -1 of a hand-over is tested separately below.
  int result;
  int endKey;
  // Shows where the change left the cursor: Enter at 2 in "ABCD" puts the break at 2 and leaves
  // the position at 3.
  int position_after;
};

// Found by GoogleTest when it prints a parameter; the name is enough, where the full text could be
// 384 characters long.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class EditorKeys : public EditorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditorKeys, ChangeTheTextAsTheRulesSay) {
  const KeyCase &c = GetParam();
  const Outcome o = run(c.text, c.position, c.keys);
  EXPECT_EQ(text(), c.expected);
  EXPECT_EQ(o.result, c.result);
  EXPECT_EQ(o.endKey, c.endKey);
  EXPECT_EQ(editor.position, c.position_after);
  // The pump supplies Esc once the script is used up, so the call would return even if the last
  // key had been ignored. The overrun count tells the two apart.
  EXPECT_EQ(script.overrun, 0) << "the call did not end on the last key";
}

// 100 + 1 + 283 = 384 bytes, with the separator at 100. Typing there would have to insert, while
// typing at 50 replaces a byte and keeps the length.
const std::string k384 = std::string(100, 'a') + "|" + std::string(283, 'b');

// Typing replaces an ordinary character but inserts before a separator or line break, and the
// cases follow from that. Backspace at 3 in "AB~CD" removes the break at 2 and joins the lines
// with the position at 2. Where a key should be ignored, a later key ends the call and proves that
// the editor went on: <S-PgDn> does nothing and <S-Down> then returns 26.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorKeys,
    ::testing::Values(
        KeyCase{"TypingOverACharacterReplacesIt", "ABC|DEF", 1, {"x", "<Esc>"}, "AxC|DEF", 7, 27, 2},
        KeyCase{"TypingOverASeparatorInsertsBeforeIt", "AB|CD", 2, {"x", "<Esc>"}, "ABx|CD", 6, 27, 3},
        KeyCase{"TypingOverALineBreakInsertsBeforeIt", "AB~CD", 2, {"xy", "<Esc>"}, "ABxy~CD", 7, 27, 4},
        KeyCase{"TypingAtTheEndAppends", "AB", 2, {"C", "<Esc>"}, "ABC", 3, 27, 3},
        // A full text refuses everything that would make it longer.
        KeyCase{"FullTextIgnoresTypingBeforeASeparator", k384, 100, {"x", "<Esc>"}, k384, 384, 27,
                100},
        KeyCase{"FullTextIgnoresEnter", k384, 50, {"<Enter>", "<Esc>"}, k384, 384, 27, 50},
        KeyCase{"FullTextIgnoresIns", k384, 50, {"<Ins>", "<Esc>"}, k384, 384, 27, 50},
        KeyCase{"FullTextStillReplaces", k384, 50, {"Z", "<Esc>"},
                std::string(50, 'a') + "Z" + std::string(49, 'a') + "|" + std::string(283, 'b'), 384, 27,
                51},
        KeyCase{"DelOnAFieldSeparatorDoesNothing", "AB|CD", 2, {"<Del>", "<Esc>"}, "AB|CD", 5, 27, 2},
        KeyCase{"BackspaceAfterAFieldSeparatorDoesNothing", "AB|CD", 3, {"<BS>", "<Esc>"}, "AB|CD", 5, 27, 3},
        KeyCase{"DelRemovesACharacter", "ABC|D", 1, {"<Del>", "<Esc>"}, "AC|D", 4, 27, 1},
        KeyCase{"DelJoinsOverALineBreak", "AB~CD", 2, {"<Del>", "<Esc>"}, "ABCD", 4, 27, 2},
        KeyCase{"BackspaceRemovesTheCharacterBefore", "ABC", 2, {"<BS>", "<Esc>"}, "AC", 2, 27, 1},
        KeyCase{"BackspaceOverALineBreak", "AB~CD", 3, {"<BS>", "<Esc>"}, "ABCD", 4, 27, 2},
        KeyCase{"InsOpensASpace", "ABC", 1, {"<Ins>", "<Esc>"}, "A BC", 4, 27, 1},
        KeyCase{"InsAtTheEndDoesNothing", "ABC", 3, {"<Ins>", "<Esc>"}, "ABC", 3, 27, 3},
        KeyCase{"EnterSplitsAField", "ABCD", 2, {"<Enter>", "<Esc>"}, "AB~CD", 5, 27, 3},
        KeyCase{"EnterBeforeASeparator", "AB|CD", 2, {"<Enter>", "<Esc>"}, "AB~|CD", 6, 27, 3},
        KeyCase{"EnterAtTheEnd", "AB", 2, {"<Enter>", "x", "<Esc>"}, "AB~x", 4, 27, 4},
        // Keys that end the call at once.
        KeyCase{"UpInAnEmptyTextEnds", "", 0, {"<Up>"}, "", 0, 30, 0},
        KeyCase{"DownInAnEmptyTextEnds", "", 0, {"<Down>"}, "", 0, 31, 0},
        KeyCase{"PgUpInAnEmptyTextEnds", "", 0, {"<PgUp>"}, "", 0, 138, 0},
        KeyCase{"ShiftUpEnds", "AB", 1, {"<S-Up>"}, "AB", 2, 25, 1},
        KeyCase{"IndexMovesAreIgnoredWhenNotAllowed", "AB", 1, {"<S-PgDn>", "<S-Down>"}, "AB", 2, 26, 1},
        KeyCase{"FunctionKeyOfPageTwoEnds", "AB", 1, {"<F8>"}, "AB", 2, 135, 1},
        KeyCase{"SetIsIgnoredWhileInIsOff", "AB", 2, {"<F3>", "<F5>", "<Esc>"}, "AB", 2, 27, 2},
        // Cursor moves.
        KeyCase{"RightStopsAtTheEnd", "AB", 1, {"<Right>", "<Right>", "<Right>", "x", "<Esc>"}, "ABx", 3, 27, 3},
        KeyCase{"LeftAtTheStartStays", "AB", 0, {"<Left>", "x", "<Esc>"}, "xB", 2, 27, 1},
        KeyCase{"DownToTheNextFieldStart", "ABCDEF|GH", 5, {"<Down>", "<Down>", "x", "<Esc>"}, "ABCDEF|GHx", 10, 27,
                10}),
    [](const ::testing::TestParamInfo<KeyCase> &param) { return std::string(param.param.name); });

TEST_F(EditorTest, TheThirtySecondCharacterMovesTheCursorToTheNextLine) {
  const Outcome o = run("", 0, {std::string(32, 'k'), "<Esc>"});
  EXPECT_EQ(text(), std::string(32, 'k'));
  EXPECT_EQ(lines_.length[0], 32);
  EXPECT_EQ(o.line, 1);
  EXPECT_EQ(o.row, 7);
  EXPECT_EQ(o.column, 36);
  EXPECT_EQ(editor.position, 32);
  EXPECT_EQ(o.result, 32);
  // The cursor is drawn into the same pixels as the text, so it is switched off before cells are
  // read back as characters.
  setTextCursorVisible(0);
  EXPECT_EQ(cells(36, 6, 32), std::string(32, 'k'));
}

TEST_F(EditorTest, TheScheduleWrapsAfterTwentySixCharacters) {
  // Must come before run, which takes the line width from the current mode. The schedule area
  // starts at column 42, row 7, so after the "t" the cursor stands at column 43 of row 8.
  frameState.currentMode = kModeSchedule;
  const Outcome o = run("", 0, {std::string(26, 's'), "t", "<Esc>"});
  EXPECT_EQ(lines_.length[0], 26);
  EXPECT_EQ(o.line, 1);
  EXPECT_EQ(o.row, 8);
  EXPECT_EQ(o.column, 43);
  setTextCursorVisible(0);
  EXPECT_EQ(cells(42, 7, 26), std::string(26, 's'));
  EXPECT_EQ(cells(42, 8, 1), "t");
}

TEST_F(EditorTest, TypingAtTheLastColumnBeforeASeparatorPushesTheSeparatorDown) {
  // The separator ends the first line as its 32nd character; a character
  // typed there fills the line and the separator moves to a line of its own.
  const std::string first = std::string(31, 'n') + "|";
  const Outcome o = run(first + "num", 31, {"X", "<Esc>"});
  EXPECT_EQ(text(), std::string(31, 'n') + "X|num");
  EXPECT_EQ(lines_.length[0], 32);
  EXPECT_EQ(lines_.length[1], 1);
  EXPECT_EQ(lines_.length[2], 3);
  EXPECT_EQ(editor.lineLabels[0], 0);
  EXPECT_EQ(editor.lineLabels[1], kNoLineLabel);
  EXPECT_EQ(editor.lineLabels[2], 1);
  EXPECT_EQ(o.line, 1);
  EXPECT_EQ(editor.position, 32);
  setTextCursorVisible(0);  // its line lies on the top of the cell below
  EXPECT_EQ(cells(36, 8, 3), "num");
}

// The colour changes at 374 bytes: typing from 373 to 374 turns it red and a backspace from 374 to
// 373 turns it white again. With a separator at 373 it is red even though the extent passed is
// 373.
TEST_F(EditorTest, TheCursorTurnsRedWhenTheTextIsNearlyFull) {
  struct Case {
    const char *name;
    std::string text;
    int position;
    int extent;
    std::vector<std::string> keys;
    int colour;
  } cases[] = {
      {"373 bytes", std::string(373, 'a'), 373, 373, {"<Esc>"}, kWhite},
      {"the 374th typed", std::string(373, 'a'), 373, 373, {"b", "<Esc>"}, kRed},
      {"extent 373 with a separator at 373", std::string(373, 'a') + "|", 373, 373, {"<Esc>"}, kRed},
      {"back below 374", std::string(374, 'a'), 374, 374, {"<BS>", "<Esc>"}, kWhite},
  };
  for (const Case &c : cases) {
    SetUp();
    const Outcome o = run(c.text, c.position, c.keys, c.extent);
    EXPECT_EQ(editor.cursorColour, c.colour) << c.name;
    // Rows are 14 pixels high and y counts upwards from the bottom, with 349 as the top line. Row
    // 0 covers 349 to 336, so 335 - row * 14 is the pixel line just under the cursor's row, where
    // the cursor is drawn.
    EXPECT_EQ(readPixel(o.column * 8, 335 - o.row * 14), c.colour) << c.name;
  }
}

// The bar starts on page 2. The "C" arrives in the text after F9, so the same call was still
// running.
TEST_F(EditorTest, F9PagesTheBarWithoutEndingTheCall) {
  const Outcome o = run("AB", 2, {"<F9>", "C", "<Esc>"});
  EXPECT_EQ(input.keyBarPage, 3);
  EXPECT_EQ(text(), "ABC");
  EXPECT_EQ(o.endKey, kKeyEsc);
}

TEST_F(EditorTest, FunctionKeysMeanNothingWithoutTheBar) {
  // With the bar shown, F8 ends the call with 135, as the key table has it; here both F8 and F9
  // must pass without effect.
  systemSettings.functionKeyDisplay = 0;
  const Outcome o = run("AB", 2, {"<F9>", "<F8>", "C", "<Esc>"});
  EXPECT_EQ(input.keyBarPage, 2);
  EXPECT_EQ(text(), "ABC");
  EXPECT_EQ(o.endKey, kKeyEsc);
}

// In three states the search line gives up after one character and returns -1, with the character
// already stored and the cursor one cell on, at 36 + 1. An index page counts only together with a
// current item.
TEST_F(EditorTest, TheSearchLineHandsTheFirstCharacterOver) {
  struct Case {
    const char *name;
    int indexShown, itemCurrent, resultList, dataIn;
    bool handOver;
  } cases[] = {
      {"index page with a current item", 1, 1, 0, 0, true},
      {"result list", 0, 0, 1, 0, true},
      {"IN state", 0, 0, 0, 1, true},
      {"index page, nothing current", 1, 0, 0, 0, false},
      {"home view", 0, 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    SetUp();
    editor.editKind = kEditSearchLine;
    editor.indexPageShown = c.indexShown;
    editor.itemCurrent = c.itemCurrent;
    editor.resultListShown = c.resultList;
    frameState.dataInState = static_cast<int16_t>(c.dataIn);
    const Outcome o = run("", 0, {"Q", "<Esc>"});
    EXPECT_EQ(text(), "Q") << c.name;
    if (c.handOver) {
      EXPECT_EQ(o.result, -1) << c.name;
      EXPECT_EQ(editor.position, 1) << c.name;
      EXPECT_EQ(o.column, 37) << c.name;
      // One event taken means that the Esc is still waiting in the script for whoever reads keys
      // next.
      EXPECT_EQ(script.next, 1u) << c.name;
    } else {
      EXPECT_EQ(o.result, 1) << c.name;
      EXPECT_EQ(o.endKey, kKeyEsc) << c.name;
    }
  }
}

// F4 puts a term separator at the cursor, the "+" of the notation. On the separator of "AB|CD" it
// still belongs to the first field and gives "AB+C|CD", 7 bytes. At position 4 it is ignored, and
// the "C" then replaces the "D".
TEST_F(EditorTest, CombineJoinsTermsOnlyInTheFirstField) {
  struct Case {
    const char *name;
    const char *text;
    int position;
    int allowed;
    int kind;
    int indexShown;
    const char *expected;
    int result;
  } cases[] = {
      {"in the first field", "AB", 2, 1, kEditSearchLine, 0, "AB+C", 4},
      {"on the first separator", "AB|CD", 2, 1, kEditDataInput, 0, "AB+C|CD", 7},
      {"after the first separator", "AB|CD", 4, 1, kEditDataInput, 0, "AB|CC", 5},
      {"not allowed", "AB", 2, 0, kEditSearchLine, 0, "ABC", 3},
      {"hand-over", "", 0, 1, kEditSearchLine, 1, "+", -1},
  };
  for (const Case &c : cases) {
    SetUp();
    editor.combineAllowed = c.allowed;
    editor.editKind = c.kind;
    editor.indexPageShown = c.indexShown;
    // A hand-over from the index page needs a current item as well, so one table column sets both
    // flags.
    editor.itemCurrent = c.indexShown;
    const Outcome o = run(c.text, c.position, {"<F4>", "C", "<Esc>"});
    EXPECT_EQ(text(), c.expected) << c.name;
    EXPECT_EQ(o.result, c.result) << c.name;
  }
}

// A click that ends the call sets byMouse and leaves endKey at -1. A click on a scroll button is
// turned into its key, so the lower Up button ends an empty text just as <Up> does, with byMouse
// 0.
TEST_F(EditorTest, ClicksEndTheCallOrActAsScrollKeys) {
  systemSettings.mouseInUse = 1;
  mouseHostSetPresent(true);
  ASSERT_EQ(mouseInit(), 0);
  struct Case {
    const char *name;
    std::vector<std::string> events;
    int byMouse;
    int endKey;
  } cases[] = {
      {"a click in the work area", {"@100,100"}, 1, -1},
      {"the mode strip", {"@300,320"}, 1, -1},
      {"COMBINE in the command column is ignored here", {"@560,170", "<Esc>"}, 0, kKeyEsc},
      {"upper line button", {"@190,300"}, 1, -1},
      {"upper page button without index moves", {"@150,300", "<Esc>"}, 0, kKeyEsc},
      {"lower Up button on an empty text", {"@460,270"}, 0, kKeyUp},
  };
  for (const Case &c : cases) {
    SetUp();
    // SetUp has just reset the settings and the mouse, so the mouse is switched on again before
    // the clicks of this case.
    systemSettings.mouseInUse = 1;
    mouseHostSetPresent(true);
    mouseInit();
    const Outcome o = run("", 0, c.events);
    EXPECT_EQ(o.byMouse, c.byMouse) << c.name;
    EXPECT_EQ(o.endKey, c.endKey) << c.name;
    EXPECT_EQ(script.overrun, 0) << c.name;
  }
}

TEST_F(EditorTest, DownBelowTheLastRowAsksTheModeToScroll) {
  // Eight lines in a text area of five rows: Down from the last row scrolls,
  // PgDn pages to line 6, PgUp comes back by one page (to line 1).
  static std::vector<int> scrolledUp;
  // The vector is static so that a lambda without captures can reach it; it therefore outlives the
  // test and is emptied in case the test is repeated in one process.
  scrolledUp.clear();
  editor.view.scrollUp = [](int first) { scrolledUp.push_back(first); };
  editor.view.redrawFrom = [](int, int) {};
  frameState.dataLines = 5;
  std::string text;
  for (int k = 0; k < 8; ++k) {
    // 31 letters and a break fill a line of 32, so line k starts at position 32 * k.
    text += std::string(31, static_cast<char>('a' + k)) + "~";
  }
  const Outcome o = run(text, 4 * 32, {"<Down>", "<PgDn>", "<PgUp>", "<Esc>"});
  ASSERT_EQ(scrolledUp.size(), 1u);
  EXPECT_EQ(scrolledUp[0], 1);
  EXPECT_EQ(o.line, 1);
  EXPECT_EQ(o.row, 6);
  EXPECT_EQ(o.column, 36);
  EXPECT_EQ(editor.position, 32);
}

}  // namespace

namespace {

TEST_F(EditorTest, DelAndInsReprintTheLineInPlace) {
  // "ABCD|" covered columns 36 to 40 and "ACD|" ends at 39, so column 40 has to be cleared.
  run("ABCD|EF", 1, {"<Del>", "<Esc>"});
  setTextCursorVisible(0);
  EXPECT_EQ(cells(36, 6, 3), "ACD");
  EXPECT_EQ(cells(40, 6, 1), " ");  // the line's old last cell is blank again
  // Ins opens a space at position 3 and stays on it, so the "x" replaces that space instead of the
  // "C".
  run("AB|CDE", 3, {"<Ins>", "x", "<Esc>"});
  setTextCursorVisible(0);
  EXPECT_EQ(text(), "AB|xCDE");
  EXPECT_EQ(cells(36, 7, 4), "xCDE");
}

}  // namespace

namespace {

// Where a mode puts the cursor for a text position, the end of the text
// above all: after a short last line, but on a new line after a full one or
// after a separator.
TEST(EditorTextPlace, TextPositionsFindTheirLineAndColumn) {
  struct Case {
    const char *what;
    std::string text;
    int p;
    int line, column;
  };
  const std::string full(31, 'A');
  // The literals are split after \x8E because a hex escape would otherwise take the following
  // digits as part of itself.
  const Case cases[] = {
      {"inside the first line", "NAME", 2, 0, 2},
      {"the end after a short line", "NAME", 4, 0, 4},
      {"the start of the second field", "NAME\x8E" "123", 5, 1, 0},
      {"the end after a full line", full, 31, 1, 0},
      {"the end after a separator", "NAME\x8E", 5, 1, 0},
      {"an empty text", "", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ItemBuffer item = {};
    std::copy(c.text.begin(), c.text.end(), item.text);
    LineLengths lines = {};
    splitLines(&item, &lines, 31);
    // Neither output can properly be -1, so one that placeInLines left untouched fails the
    // comparison.
    int line = -1, column = -1;
    placeInLines(&item, &lines, 31, c.p, &line, &column);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(column, c.column);
  }
}

TEST(EditorTextPlace, InsertingStopsAtAFullText) {
  ItemBuffer item = {};
  std::string text = "ABC";
  std::copy(text.begin(), text.end(), item.text);
  // Goes in as 0 with three bytes present and comes out as 4, so the call sets the extent from the
  // text and does not just add one to the value given.
  int extent = 0;
  EXPECT_TRUE(insertIntoText(&item, 1, 'X', &extent));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(item.text), 4), "AXBC");
  EXPECT_EQ(extent, 4);
  // With no zero left in the buffer there is no room for another byte; the insertion must report
  // false and leave the first byte as it was.
  std::fill(item.text, item.text + kItemSize, 'Z');
  extent = kItemSize;
  EXPECT_FALSE(insertIntoText(&item, 0, 'X', &extent));
  EXPECT_EQ(item.text[0], 'Z');
}
}  // namespace
