// The secret area's panels: its own index panel on the left and the
// password panel on the right, and the messages of the password entry.
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "platform/clock.h"
#include "screen/graphics.h"
#include "secret/secret.h"

namespace {

// Paints boxes and text at fixed places and keeps no state of its own, so the calling order
// matters. A panel is drawn first and its messages after it, since the panel's fill would cover
// them. Pixel heights grow upward from frameState.workAreaBottom, while text rows count downward.
constexpr int kLeftPanelLeft = 6, kLeftPanelRight = 274, kLeftTitleBottom = 294, kLeftTop = 315;
constexpr int kPanelLeft = 142, kPanelRight = 546, kLabelRight = 266, kTitleBottom = 266, kPanelTop = 287;
constexpr uint32_t kShortPauseTicks = 9;  // about half a second

}  // namespace

void drawSecretLeftPanel() {
  const int bottom = frameState.workAreaBottom;
  drawTitledPanel(kLeftPanelLeft, bottom, kLeftPanelRight, kLeftTitleBottom, kLeftTop);
  printAtPixel(32, 296, "S E C R E T", kWhite, kCyan);
  printAt(10, 4, "*** SECRET ***", kWhite, kBlack);
}

void showLeftPanelState(int state) {
  switch (state) {
    // No pause here: firstRegistration adds one itself when it will not wait for input.
    case kStateNotRegistered:
      printAt(4, 7, "PASSWORD", kWhite, kBlack);
      printAt(13, 7, "NOT REGISTERED !!", kWhite, kBlack);
      break;
    case kStateRegistered:
      printAt(4, 7, "PASSWORD", kWhite, kBlack);
      printAt(13, 7, "REGISTERED !!", kWhite, kBlack);
      shortPause();
      break;
    default:
      printAt(10, 7, "PASSWORD", kWhite, kBlack);
      printAt(19, 7, "OK !!", kWhite, kBlack);
      shortPause();
      break;
  }
}

void drawPasswordPanel(int transfer) {
  const int bottom = frameState.workAreaBottom;
  drawBox(kPanelLeft, bottom, kPanelRight, kTitleBottom, kBlack, 1);
  drawBox(kPanelLeft, bottom, kLabelRight, kTitleBottom, kCyan, 1);
  drawBox(kPanelLeft, kTitleBottom, kPanelRight, kPanelTop, kCyan, 1);
  // The red frame follows the fills because they share its edges and would paint over it.
  drawBox(kPanelLeft, bottom, kPanelRight, kPanelTop, kRed, 0);
  drawShape(kPanelLeft, kTitleBottom, kPanelRight, kTitleBottom, kRed, 'L');
  drawBox(kPanelLeft + 1, 252, kLabelRight, kTitleBottom - 1, kGreen, 1);
  placeLowerScrollStrip();
  if (transfer != 0) {
    printAtPixel(168, 268, "TRANSFER TO SECRET AREA", kWhite, kCyan);
  } else {
    printAtPixel(272, 268, "S E C R E T", kWhite, kCyan);
  }
  printAt(25, 6, "PASSWORD", kWhite, kGreen);
}

// Nothing is erased first, so a shorter right text leaves the tail of a longer one; callers blank
// the row with spaces.
void showRowMessage(const char *left, const char *right) {
  printAt(38, 11, left, kWhite, kBlack);
  printAt(47, 11, right, kWhite, kBlack);
}

void clearTypingArea(int withMessageRow) {
  // Rows are 14 pixels high and row 6 spans 252 to 265, so 196 stops at row 10 and 182 takes in
  // message row 11.
  drawBox(267, withMessageRow != 0 ? 182 : 196, 545, 265, kBlack, 1);
}

void shortPause() { clockWaitTicks(kShortPauseTicks); }
