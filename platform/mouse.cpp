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
  if (x != nullptr) {
    *x = mouse.present ? mouse.x : 0;
  }
  if (row != nullptr) {
    *row = mouse.present ? mouse.row : 0;
  }
  if (buttons != nullptr) {
    *buttons = mouse.present ? (mouse.buttons & 3) : 0;
  }
}

bool mouseDriverCursorShown() { return mouse.present && mouse.shown; }

void mouseHostSetPresent(bool present) {
  mouse.present = present;
  if (!present) {
    mouse.shown = false;
    mouse.buttons = 0;
  }
}

void mouseHostUpdate(int x, int row, int buttons) {
  mouse.x = clampTo(x, kScreenWidth - 1);
  mouse.row = clampTo(row, kScreenHeight - 1);
  mouse.buttons = buttons & 3;
}

void resetMouse() { mouse = MouseState{}; }
