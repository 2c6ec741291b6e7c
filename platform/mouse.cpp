#include "platform/mouse.h"

#include "platform/host.h"
#include "platform/video.h"

namespace {

struct MouseState {
  bool present = false;  // a driver answers
  bool shown = false;
  int x = kScreenWidth / 2;
  int row = kScreenHeight / 2;
  int buttons = 0;
  // Presses the program has not read yet, with where they happened: a host
  // may hand over a press and its release in one go (a quick click, or one
  // made while the program was busy), and the program must still see the
  // button down once.
  int unreadPresses = 0;
  int pressX = 0, pressRow = 0;
  int ratioX = 8, ratioY = 16;  // mickeys per 8 pixels, the driver's defaults
};

MouseState mouse;

int clampTo(int value, int limit) {
  if (value < 0) {
    return 0;
  }
  return value > limit ? limit : value;
}

}  // namespace

int mouseDriverReset() {
  if (!mouse.present) {
    return 0;
  }
  mouse.shown = false;  // a reset leaves the cursor hidden
  return 0xFFFF;
}

void mouseDriverSetRatio(int cx, int dx) {
  if (mouse.present) {
    mouse.ratioX = cx;
    mouse.ratioY = dx;
  }
}

void mouseDriverShowCursor() {
  if (mouse.present) {
    mouse.shown = true;
  }
}

void mouseDriverHideCursor() { mouse.shown = false; }

void mouseDriverSetPosition(int x, int row) {
  if (mouse.present) {
    mouse.x = clampTo(x, kScreenWidth - 1);
    mouse.row = clampTo(row, kScreenHeight - 1);
  }
}

void mouseDriverRead(int *x, int *row, int *buttons) {
  hostPump(false);
  int shownX = mouse.x;
  int shownRow = mouse.row;
  int shownButtons = mouse.buttons & 3;
  if (mouse.unreadPresses != 0) {
    shownButtons |= mouse.unreadPresses;
    if ((mouse.buttons & mouse.unreadPresses) == 0) {
      // Already released: report the press where it was made.
      shownX = mouse.pressX;
      shownRow = mouse.pressRow;
    }
    mouse.unreadPresses = 0;
  }
  if (x != nullptr) {
    *x = mouse.present ? shownX : 0;
  }
  if (row != nullptr) {
    *row = mouse.present ? shownRow : 0;
  }
  if (buttons != nullptr) {
    *buttons = mouse.present ? shownButtons : 0;
  }
}

bool mouseDriverCursorShown() { return mouse.present && mouse.shown; }

void mouseHostSetPresent(bool present) {
  mouse.present = present;
  if (!present) {
    mouse.shown = false;
    mouse.buttons = 0;
    mouse.unreadPresses = 0;
  }
}

void mouseHostUpdate(int x, int row, int buttons) {
  mouse.x = clampTo(x, kScreenWidth - 1);
  mouse.row = clampTo(row, kScreenHeight - 1);
  int pressed = buttons & 3 & ~mouse.buttons;
  if (pressed != 0) {
    mouse.unreadPresses |= pressed;
    mouse.pressX = mouse.x;
    mouse.pressRow = mouse.row;
  }
  mouse.buttons = buttons & 3;
}

void resetMouse() { mouse = MouseState{}; }
