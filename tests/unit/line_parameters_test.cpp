// The line settings: the byte the driver gets, and the SET HARDWARE
// PARAMETERS screen with its keys and clicks.
#include <gtest/gtest.h>

#include <string>

#include "comm/line_parameters.h"
#include "editor_script.h"
#include "host/headless/screen_text.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "platform/mouse.h"
#include "frame/settings.h"

namespace {

using editor_script::feed;
using editor_script::screenCells;

TEST(LineParameterByte, FromTheThreeSettings) {
  struct Case {
    int parity, bitLength, bps;
    uint8_t byte;
  } cases[] = {
      {3, 2, 4, 0xE7},  // the defaults: 9600 bps, 8 bit, no parity, two stop bits
      {1, 1, 1, 0x9E},  // 1200, 7 bit, even
      {2, 2, 3, 0xCF},  // 4800, 8 bit, odd
      {3, 1, 2, 0xA6},  // 2400, 7 bit, none
  };
  for (const Case &c : cases) {
    LineParameters parameters;
    parameters.parity = static_cast<int16_t>(c.parity);
    parameters.bitLength = static_cast<int16_t>(c.bitLength);
    parameters.bps = static_cast<int16_t>(c.bps);
    EXPECT_EQ(lineParameterByteOf(parameters), c.byte) << c.parity << c.bitLength << c.bps;
  }
  resetLineParameters();
  EXPECT_EQ(lineParameterByte(), 0xE7);
}

class LineParameterScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor_script::bringUpEditingScreen();
    resetLineParameters();
    input.keyBarPage = 3;  // F4 is SET
  }
  void TearDown() override { hostInstall(nullptr); }
  static std::string cells(int column, int row, int count) {
    return screenCells(editor_script::script.snapshots.back(), column, row, count);
  }
};

TEST_F(LineParameterScreenTest, ShowsTheValuesAndTheChoicesOfTheCurrentRow) {
  feed({"<snapshot>", "<Down>", "<Down>", "<snapshot>", "<Esc>"});
  runLineParameterScreen(false);
  const std::string &first = editor_script::script.snapshots[0];
  EXPECT_EQ(screenCells(first, 36, 6, 31), "*** SET HARDWARE PARAMETERS ***");
  EXPECT_EQ(screenCells(first, 39, 8, 17), " PARITY    :  NON");
  EXPECT_EQ(screenCells(first, 53, 8, 11), "NON PARITY");
  EXPECT_EQ(screenCells(first, 53, 10, 5), "8 BIT");
  EXPECT_EQ(screenCells(first, 53, 12, 4), "9600");
  EXPECT_EQ(screenCells(first, 36, 18, 30), "1: EVEN NUMBER  2: ODD NUMBER");
  EXPECT_EQ(screenCells(first, 36, 19, 14), "3: NON PARITY");
  EXPECT_EQ(cells(36, 18, 23), "1: 1200         2: 2400");
  EXPECT_EQ(cells(36, 19, 23), "3: 4800         4: 9600");
  // The current label on colour 6, the others on 0.
  EXPECT_EQ(readPixel(313, cellBottom(12) + 1), kCyan);
  EXPECT_EQ(readPixel(313, cellBottom(8) + 1), kBlack);
}

TEST_F(LineParameterScreenTest, KeysAndLeaving) {
  struct Case {
    const char *name;
    std::vector<std::string> keys;
    uint8_t byte;
  } cases[] = {
      {"1200 7 even stored by SET", {"1", "<Down>", "1", "<Down>", "1", "<F4>"}, 0x9E},
      {"Esc keeps the old values", {"1", "<Down>", "1", "<Esc>"}, 0xE7},
      {"FUNCTION keeps them too", {"2", "<F6>"}, 0xE7},
      {"digits a row has not are ignored", {"4", "<Down>", "3", "<Down>", "<Down>", "<F4>"}, 0xE7},
      {"the rows stop at the ends", {"<Up>", "2", "<Down>", "<Down>", "<Down>", "<Down>", "2", "<F4>"}, 0xAF},
  };
  for (const Case &c : cases) {
    SetUp();
    std::vector<std::string> keys = c.keys;
    feed(keys);
    runLineParameterScreen(false);
    EXPECT_EQ(lineParameterByte(), c.byte) << c.name;
    EXPECT_EQ(editor_script::script.overrun, 0) << c.name;
  }
}

TEST_F(LineParameterScreenTest, ClicksPickTheRowAndTheChoice) {
  systemSettings.mouseInUse = 1;
  mouseHostSetPresent(true);
  ASSERT_EQ(mouseInit(), 0);
  // The B P S label, then the right half of the upper choice line (2400),
  // then the BIT LENGTH label and its left choice (7 BIT).
  feed({"@350," + std::to_string(cellBottom(12) + 5), "@450," + std::to_string(cellBottom(18) + 5),
        "@350," + std::to_string(cellBottom(10) + 5), "@300," + std::to_string(cellBottom(18) + 5), "<snapshot>",
        "<F4>"});
  runLineParameterScreen(false);
  EXPECT_EQ(cells(53, 12, 4), "2400");
  EXPECT_EQ(cells(53, 10, 5), "7 BIT");
  EXPECT_EQ(lineParameterByte(), 0xA6);
}

TEST_F(LineParameterScreenTest, WithoutTheKeyBarOnlyTheSetBoxStores) {
  systemSettings.mouseInUse = 1;
  mouseHostSetPresent(true);
  ASSERT_EQ(mouseInit(), 0);
  systemSettings.functionKeyDisplay = 0;
  feed({"1", "<F4>", "<snapshot>", "@600,40"});  // box 10 of the command column
  runLineParameterScreen(false);
  EXPECT_EQ(cells(53, 8, 11), "EVEN NUMBER");  // still on the screen after F4
  EXPECT_EQ(lineParameterByte(), 0xFF);         // 9600 bps, 8 bit, even parity
  EXPECT_EQ(editor_script::script.overrun, 0);
}

TEST_F(LineParameterScreenTest, ClearsTheCalendarAndTheCardDataPanelAreas) {
  drawBox(0, 0, 639, 349, kGrey, 1);
  feed({"<Esc>"});
  runLineParameterScreen(true, true);
  EXPECT_EQ(readPixel(282, 40), kBlack);   // down to y 36 in CALENDAR
  EXPECT_EQ(readPixel(282, 30), kGrey);
  EXPECT_EQ(readPixel(150, 100), kCyan);  // the data panel's part
  SetUp();
  drawBox(0, 0, 639, 349, kGrey, 1);
  feed({"<Esc>"});
  runLineParameterScreen(false);
  EXPECT_EQ(readPixel(282, 45), kGrey);  // y 51 with the function-key bar
  EXPECT_EQ(readPixel(282, 55), kBlack);
  EXPECT_EQ(readPixel(150, 100), kGrey);
}

}  // namespace
