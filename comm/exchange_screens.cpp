// The windows that transmit and receive show while the line is busy, and the
// reporting hooks that put the exchange's messages into them.
#include <cstdio>
#include <cstring>

#include "comm/data_comm.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "platform/clock.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "screen/keys.h"

namespace {

constexpr int kMessageColumn = 43, kMessageRow = 11;

int windowBottom() { return frameState.listLines == 17 ? 51 : 23; }

void outlined(int left, int bottom, int right, int top, int titleBottom) {
  drawBox(left, bottom, right, top, kBlack, 1);
  drawBox(left, titleBottom, right, top, kCyan, 1);
  drawBox(left, bottom, right, top, kRed, 0);
  const ScreenPoint line[2] = {{left, titleBottom}, {right, titleBottom}};
  drawPolyline(2, line, kRed, 0, 0xFFFF);
}

// The work area closed: a left panel for the mode's name and a right one
// for the messages, as the index and search panels of the modes stand.
void drawExchangeFrame() {
  drawBox(0, frameState.workAreaBottom - 1, 547, 299, kGrey, 1);
  drawBox(0, 300, 290, 316, kGrey, 1);
  outlined(6, frameState.workAreaBottom, 274, 315, 294);
  outlined(278, frameState.workAreaBottom, 546, 287, 266);
}

struct ModeTitle {
  int x;
  const char *text;
};

ModeTitle modeTitle(int mode) {
  switch (mode) {
    case kModeTelephone: return {32, "TELEPHONE"};
    case kModeBusinessCard: return {24, "BUSINESS CARD"};
    case kModeMemo: return {32, "M E M O"};
    case kModeSchedule: return {24, "SCHEDULE"};
    case kModeCalendar: return {32, "CALENDAR"};
    default: return {24, ""};
  }
}

void leftTitle(int x, const char *text) {
  drawBox(7, 295, 273, 314, kCyan, 1);
  printAtPixel(x, 296, text, kWhite, kCyan);
}

// A message stays this long before the mode screen comes back over it.
constexpr uint32_t kMessageTicks = 27;

// The detail line ends inside the right panel: a 33rd cell would blank its frame.
constexpr int kDetailCells = 32;

void showMessage(const char *text, const char *detail) {
  printAt(kMessageColumn - 3, kMessageRow, "                      ", kWhite, kBlack);
  printAt(kMessageColumn, kMessageRow, text, kWhite, kBlack);
  if (detail != nullptr && detail[0] != '\0') {
    printAt(36, kMessageRow + 2, "                                ", kWhite, kBlack);
    char shown[kDetailCells + 1];
    std::snprintf(shown, sizeof shown, "%s", detail);  // a long device path is cut at the frame
    printAt(36, kMessageRow + 2, shown, kWhite, kBlack);
  }
  clockWaitTicks(kMessageTicks);
}

int escapePressed() {
  KeyCode key = readKey();
  if (key == kKeyEsc) {
    return 1;
  }
  if (key == kKeyNone && pollClick() != 0) {
    return decodeClick(input.mousePosition).mode == kModeLeave ? 1 : 0;
  }
  return 0;
}

// Why a received item was not stored, where the alarm clash is told.
void showDroppedItem(const char *reason, const char *detail) {
  printAt(36, 7, reason, kWhite, kBlack);
  printAt(36, 8, detail, kWhite, kBlack);
}

}  // namespace

void drawTransmitWindow() {
  drawBox(279, windowBottom(), 545, 265, kBlack, 1);
  drawBox(320, 168, 504, 210, kWhite, 0);
  printAt(kMessageColumn, kMessageRow, "T R A N S M I T", kWhite, kBlack);
  printAt(40, 20, "PRESS ESC KEY TO CANCEL", kWhite, kBlack);
}

void drawAllDataWindow() {
  drawExchangeFrame();
  leftTitle(24, "ALL DATA TRANSMIT  ");
  drawBox(72, 168, 208, 210, kWhite, 0);
  printAt(10, 11, "T R A N S M I T", kWhite, kBlack);
  printAt(6, 20, "PRESS ESC KEY TO CANCEL", kWhite, kBlack);
}

void drawReceiveWindow(int mode) {
  drawExchangeFrame();
  ModeTitle title = modeTitle(mode);
  leftTitle(title.x, title.text);
  printAtPixel(296, 268, "R E C E I V E", kWhite, kCyan);
  printAt(11, 11, " RECEIVE OK !", kWhite, kBlack);
  drawBox(80, 168, 200, 210, kWhite, 0);
  printAt(6, 20, "PRESS ESC KEY TO CANCEL", kWhite, kBlack);
}

void showExchangeMode(int mode) {
  ModeTitle title = modeTitle(mode);
  leftTitle(title.x, title.text);
  if (mode != frameState.highlightedModeIcon) {
    highlightModeIcon(mode, frameState.highlightedModeIcon);
    frameState.highlightedModeIcon = static_cast<int16_t>(mode);
  }
}

void installExchangeReporting() {
  exchangeReporting.message = showMessage;
  exchangeReporting.itemDropped = showDroppedItem;
  exchangeReporting.modeChanged = showExchangeMode;
  exchangeReporting.cancelRequested = escapePressed;
}
