// The main screen as start-up shows it, and the operations the modes use on
// it, checked on the framebuffer and the palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/settings.h"
#include "host/headless/screen_text.h"
#include "platform/host.h"
#include "platform/video.h"
#include "screen/graphics.h"
#include "screen/input.h"

namespace {

constexpr int W = kScreenWidth;
constexpr int H = kScreenHeight;

using Picture = std::vector<uint8_t>;

Picture snapshot() { return Picture(videoFramebuffer(), videoFramebuffer() + W * H); }
int colourAt(int x, int y) { return videoFramebuffer()[(H - 1 - y) * W + x]; }

// The pixels (as ScreenPoints) where two pictures differ, as a bounding box.
struct Box {
  int left = W, bottom = H, right = -1, top = -1;
  bool empty() const { return right < 0; }
};
Box changedArea(const Picture &before, const Picture &after) {
  Box box;
  for (int row = 0; row < H; ++row) {
    for (int x = 0; x < W; ++x) {
      if (before[row * W + x] != after[row * W + x]) {
        int y = H - 1 - row;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.bottom = std::min(box.bottom, y);
        box.top = std::max(box.top, y);
      }
    }
  }
  return box;
}

class MainScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostInstall(nullptr);
    resetVideo();
    resetGraphics();
    resetInput();
    resetFrameState();
    resetSystemSettings();
    enterGraphicsMode();
    buildIconLabels(kWhite, kBlue);
  }
  void TearDown() override { resetSystemSettings(); }

  // Start-up's screen steps in their order, with or without the bar.
  void startScreen(int barDisplayed) {
    systemSettings.functionKeyDisplay = barDisplayed;
    setScreenGeometry();
    showTitleBox();
    installScreenFont();
    buildScrollStrip();
    drawMainScreen(kWhite, kBlue, barDisplayed);
  }
};

TEST_F(MainScreenTest, OnlyTheTitleBoxIsVisibleUntilTheMainScreenIsComplete) {
  showTitleBox();
  for (int reg = 0; reg <= 8; ++reg) {
    EXPECT_EQ(biosPaletteRegister(reg), 0) << reg;
  }
  EXPECT_EQ(biosPaletteRegister(9), 0x03);
  installScreenFont();
  buildScrollStrip();  // drawn on the screen while the palette is still black
  std::vector<uint32_t> rgb(W * H);
  videoFrameToRgb32(rgb.data());
  bool titleShows = false;
  for (int row = 0; row < H; ++row) {
    for (int x = 0; x < W; ++x) {
      bool inTitleBox = x >= 20 * 8 && x < 54 * 8 && row >= 10 * 14 && row < 16 * 14;
      if (rgb[row * W + x] != 0) {
        ASSERT_TRUE(inTitleBox) << "visible pixel at x " << x << ", hardware row " << row;
        titleShows = true;
      }
    }
  }
  EXPECT_TRUE(titleShows);
  // The version line between its frame characters (written with the BIOS's
  // own font, whose frame pieces the program's font does not have).
  EXPECT_EQ(decodeScreenLine(11).find(" PQD TOOL  Version 1.10   "), 20u + 5u + 2u);

  drawMainScreen(kWhite, kBlue, 1);
  EXPECT_EQ(biosPaletteRegister(1), 0x3F);
  EXPECT_EQ(biosPaletteRegister(8), 0x07);
  // The title box is gone: its cells are grey.
  for (int y = 336 - 15 * 14; y <= 349 - 10 * 14; ++y) {
    for (int x = 20 * 8; x < 54 * 8; ++x) {
      ASSERT_EQ(colourAt(x, y), kGrey) << x << ", " << y;
    }
  }
}

TEST_F(MainScreenTest, WithoutTheBarTheBottomIsGreyAndTheIndicatorsSitLower) {
  startScreen(0);
  for (int y = 0; y <= 28; ++y) {
    for (int x = 0; x <= 543; ++x) {
      ASSERT_EQ(colourAt(x, y), kGrey) << x << ", " << y;
    }
  }
  frameState.currentMode = kModeTelephone;
  toggleInIndicator();
  EXPECT_EQ(decodeTextAt(16, 7, 4), " IN ");
  EXPECT_EQ(colourAt(16, 7), kRed);
  EXPECT_EQ(colourAt(16, 35), kGrey);
  toggleSearchIndicator();
  EXPECT_EQ(decodeTextAt(66, 7, 8), " SEARCH ");
  // No bar to draw: the page number still follows the IN state.
  EXPECT_EQ(input.keyBarPage, 3);
}

TEST_F(MainScreenTest, TogglingInTwiceGivesPageTwoAndClearsTheIndicator) {
  startScreen(1);
  frameState.currentMode = kModeTelephone;
  input.keyBarPage = 2;
  drawKeyBar(2, kWhite, kCyan);
  Picture before = snapshot();
  toggleInIndicator();
  EXPECT_EQ(frameState.dataInState, 1);
  EXPECT_EQ(input.keyBarPage, 3);
  EXPECT_EQ(decodeTextAt(16, 35, 4), " IN ");
  EXPECT_EQ(decodeScreenLine(24).substr(1, 17), "F2-IN/OUT  F4-SET");
  toggleInIndicator();
  EXPECT_EQ(frameState.dataInState, 0);
  EXPECT_EQ(input.keyBarPage, 2);
  EXPECT_TRUE(changedArea(before, snapshot()).empty());
}

TEST_F(MainScreenTest, CommandBoxElevenOutsideTheScheduleDrawsOnlyTheGreyFiller) {
  startScreen(1);
  frameState.currentMode = kModeMemo;
  drawCommandColumn(kWhite, kBlue, 9);
  EXPECT_EQ(decodeTextAt(551, 62, 11), "INSERT SET ");
  // Paint box 11's place so that the filler shows.
  drawBox(551, 6, 638, 25, kRed, 1);
  Picture before = snapshot();
  EXPECT_EQ(drawCommandColumn(kWhite, kMagenta, 11), -1);
  Box changed = changedArea(before, snapshot());
  EXPECT_EQ(changed.left, 551);
  EXPECT_EQ(changed.right, 638);
  EXPECT_EQ(changed.bottom, 6);
  EXPECT_EQ(changed.top, 25);
  EXPECT_EQ(colourAt(600, 15), kGrey);

  frameState.currentMode = kModeSchedule;
  EXPECT_EQ(drawCommandColumn(kWhite, kBlue, -1), 0);
  EXPECT_EQ(decodeTextAt(551, 10, 11), "SCH. ALARM ");
  EXPECT_EQ(decodeTextAt(551, 62, 11), "NEXT       ");
  EXPECT_EQ(colourAt(600, 25), kBlue);
  for (int which : {0, 12, -2}) {
    EXPECT_EQ(drawCommandColumn(kWhite, kBlue, which), -1) << which;
  }
}

TEST_F(MainScreenTest, HighlightingChangesOnlyTheIconsNamed) {
  startScreen(1);
  Picture before = snapshot();
  highlightModeIcon(3, 3);
  EXPECT_TRUE(changedArea(before, snapshot()).empty());
  highlightModeIcon(5, 0);
  Box changed = changedArea(before, snapshot());
  EXPECT_GE(changed.left, 488);
  EXPECT_LE(changed.right, 527);
  EXPECT_EQ(colourAt(489, 348), kMagenta);
  // Moving the highlight on and back gives the first picture again, the ESC
  // picture's remembered background included.
  highlightModeIcon(7, 5);
  EXPECT_EQ(colourAt(585, 348), kMagenta);
  EXPECT_EQ(colourAt(489, 348), kBlue);
  highlightModeIcon(0, 7);
  EXPECT_TRUE(changedArea(before, snapshot()).empty());
}

TEST_F(MainScreenTest, ScrollStripsAndTheirFlashLeaveThePictureAsItWas) {
  startScreen(1);
  placeUpperScrollStrip();
  placeLowerScrollStrip();
  EXPECT_EQ(colourAt(146, 294), kRed);  // the outline's corner
  EXPECT_EQ(colourAt(146 + 16, 294 + 10), kWhite);  // inside the first arrow
  EXPECT_EQ(colourAt(418 + 48, 266 + 8), kWhite);
  Picture placed = snapshot();
  for (int choice : {1, 2, 3, 4, 11, 12, 13, 14}) {
    flashScrollButton(choice);
    EXPECT_TRUE(changedArea(placed, snapshot()).empty()) << choice;
  }
  flashCommandBox(4);
  EXPECT_TRUE(changedArea(placed, snapshot()).empty());
}

}  // namespace
