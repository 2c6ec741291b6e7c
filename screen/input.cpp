/*
 * Turns mouse and keyboard activity into menu choices and keeps the editors' text cursor, with the
 * state for both in the one global `input`. mouseInit has to find a mouse, and the cursor has to
 * be shown, before mouseRead reports anything. A wait looks at the buttons first and then the
 * keyboard: a click goes through decodeClick with the position mouseRead stored, a key through
 * decodeKey with the current key bar page. pollClick and waitMenuEvent share the button latches,
 * so a press taken by one is not reported again by the other.
 */
#include "screen/input.h"

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/settings.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/editor.h"
#include "screen/graphics.h"

InputState input;

void resetInput() { input = InputState{}; }

namespace {

// The driver counts rows from the top; the program counts y from the bottom.
constexpr int kTopY = 349;

bool anyLatch() { return input.leftLatch != 0 || input.rightLatch != 0; }

}  // namespace

// ---- mouse driver -------------------------------------------------------

int mouseInit() {
  input.mouseShown = 0;
  if (mouseDriverReset() == 0) {
    input.mousePresent = 0;
    return -1;
  }
  mouseDriverSetRatio(8, 8);
  input.mousePresent = 1;
  return 0;
}

int mouseShutdown() {
  if (!input.mousePresent) {
    return -1;
  }
  mouseDriverHideCursor();
  input.mousePresent = 0;
  input.mouseShown = 0;
  return 0;
}

// The pair (-1, -1) shows the cursor where it stands; if only one of the two is -1, the position
// is still set. y = 0 goes to the driver as row 349.
int mouseShowAt(int x, int y) {
  if (!input.mousePresent) {
    return -1;
  }
  if (x != -1 || y != -1) {
    mouseDriverSetPosition(x, kTopY - y);
  }
  mouseDriverShowCursor();
  input.mouseShown = 1;
  return 0;
}

// Fails while the cursor is hidden as well as when there is no mouse. The position is stored in
// `input` even if the caller passes null, which is how the event functions get the click's place.
int mouseRead(ScreenPoint *position, int *left, int *right) {
  if (!input.mousePresent || !input.mouseShown) {
    return -1;
  }
  int x = 0, row = 0, buttons = 0;
  mouseDriverRead(&x, &row, &buttons);
  input.mousePosition = ScreenPoint{x, kTopY - row};
  if (position != nullptr) {
    *position = input.mousePosition;
  }
  if (left != nullptr) {
    *left = buttons & 1;
  }
  if (right != nullptr) {
    *right = (buttons >> 1) & 1;
  }
  return 0;
}

int mouseCursorEnable(int on) {
  if (!input.mousePresent) {
    return -1;
  }
  if (on) {
    mouseDriverShowCursor();
  } else {
    mouseDriverHideCursor();
  }
  input.mouseShown = on ? 1 : 0;
  return 0;
}

// ---- events -------------------------------------------------------------

int pollClick() {
  if (!systemSettings.mouseInUse) {
    return 0;
  }
  // mouseRead refuses to work while mouseShown is 0, so the cursor is shown before every poll.
  mouseShowAt(-1, -1);
  int left = 0, right = 0;
  if (mouseRead(nullptr, &left, &right) != 0) {
    return 0;
  }
  if (anyLatch()) {
    // A press counts once: the next click needs both buttons up first.
    if (left || right) {
      return 0;
    }
    input.leftLatch = input.rightLatch = 0;
    // Read again after the latches are cleared, so a press made since the first read is taken in
    // this call.
    if (mouseRead(nullptr, &left, &right) != 0) {
      return 0;
    }
  }
  if (left) {
    input.leftLatch = 1;
    return 1;
  }
  if (right) {
    input.rightLatch = 1;
    return 1;
  }
  return 0;
}

KeyCode waitMenuEvent(MenuChoice *choice) {
  MenuChoice decoded;
  bool mouseInUse = systemSettings.mouseInUse != 0;
  if (mouseInUse) {
    mouseShowAt(-1, -1);
  }
  KeyCode key = kKeyNone;
  for (;;) {
    if (mouseInUse) {
      int left = 0, right = 0;
      if (mouseRead(nullptr, &left, &right) == 0) {
        if (anyLatch()) {
          if (!left && !right) {
            input.leftLatch = input.rightLatch = 0;
            // Goes back to the mouse before looking at the keyboard, so a new press can be seen at
            // once. While a button is still held, the loop does reach readKey and keys keep
            // working.
            continue;
          }
        } else if (left || right) {
          (left ? input.leftLatch : input.rightLatch) = 1;
          decoded = decodeClick(input.mousePosition);
          if (choice != nullptr) {
            *choice = decoded;
          }
          // 0 stands for a click and differs from kKeyNone, which is 1 and never leaves this loop.
          return 0;
        }
      }
    }
    key = readKey();
    if (key != kKeyNone) {
      break;
    }
  }
  decoded = decodeKey(key);
  if (!systemSettings.functionKeyDisplay) {
    // Without the bar on the screen the function keys mean nothing; only
    // Esc and Enter keep their meaning, and the scroll keys stay.
    decoded.mode = key == kKeyEsc ? kModeLeave : 0;
    decoded.command = key == kKeyEnter ? 13 : 0;
  }
  if (choice != nullptr) {
    *choice = decoded;
  }
  return key;
}

MenuChoice decodeClick(ScreenPoint p) {
  MenuChoice choice;
  if (p.y >= 300 && p.y <= 349) {
    // Mode icons are 40 pixels wide, 48 apart; the calendar's ends at 526.
    for (int k = 1; k <= 7; ++k) {
      // Icon 3 covers x 392 to 431; icon 5 starts at 488 and would reach 527 without its special
      // right edge.
      int left = 296 + 48 * (k - 1);
      int right = k == 5 ? 526 : left + 39;
      if (p.x >= left && p.x <= right) {
        choice.mode = k;
      }
    }
  }
  if (p.x >= 551 && p.x <= 639) {
    for (int k = 1; k <= 11; ++k) {
      // Box 1 covers y 266 to 285, box 2 y 240 to 259 and box 11 y 6 to 25; a click in the six
      // rows between boxes chooses nothing.
      int bottom = 266 - 26 * (k - 1);
      if (p.y >= bottom && p.y <= bottom + 19) {
        choice.command = k;
      }
    }
  }
  if (p.y >= 294 && p.y <= 315 && p.x >= 146 && p.x <= 273) {
    // Four buttons of 32 pixels: x = 177 still gives 1, x = 178 gives 2 and x = 273 gives 4.
    choice.scroll = 1 + (p.x - 146) / 32;
  }
  if (p.y >= 266 && p.y <= 287 && p.x >= 418 && p.x <= 545) {
    choice.scroll = 11 + (p.x - 418) / 32;
  }
  return choice;
}

MenuChoice decodeKey(KeyCode key) {
  MenuChoice choice;
  switch (key) {
    case kKeyEnter: choice.command = 13; return choice;
    case kKeyEsc: choice.mode = kModeLeave; return choice;
    case kKeyShiftPgUp: choice.scroll = 1; return choice;
    case kKeyShiftUp: choice.scroll = 2; return choice;
    case kKeyShiftDown: choice.scroll = 3; return choice;
    case kKeyShiftPgDn: choice.scroll = 4; return choice;
    case kKeyPgUp: choice.scroll = 11; return choice;
    case kKeyUp: choice.scroll = 12; return choice;
    case kKeyDown: choice.scroll = 13; return choice;
    case kKeyPgDn: choice.scroll = 14; return choice;
    default: break;
  }
  int f = key - kKeyF1;  // 0 for F1
  // F9 gives 8 and drops out here with an empty choice; cycleKeyBar deals with it.
  if (f < 0 || f > 7) {
    return choice;
  }
  // Commands of F1..F8 on bar pages 2 and 3.
  static const int kPage2[8] = {1, 2, 20, 5, 6, 7, 4, 3};
  static const int kPage3[8] = {1, 2, 9, 10, 6, 7, 8, 3};
  switch (input.keyBarPage) {
    case 1:
      // Page 1 has modes on F1 to F6 only; F7 and F8 choose nothing.
      if (f <= 5) {
        choice.mode = f + 1;
      }
      break;
    case 2:
      choice.command = kPage2[f];
      break;
    case 3:
      choice.command = kPage3[f];
      // F8 on page 3 is command 3, except in schedule mode, where it becomes 11.
      if (f == 7 && frameState.currentMode == kModeSchedule) {
        choice.command = 11;
      }
      break;
    default:
      break;
  }
  return choice;
}

void cycleKeyBar(KeyCode key) {
  if (key != kKeyF9 || !systemSettings.functionKeyDisplay) {
    return;
  }
  // Pages run 1, 2, 3 and back to 1, since 3 % 3 + 1 is 1.
  input.keyBarPage = input.keyBarPage % 3 + 1;
  drawKeyBar(input.keyBarPage, kWhite, kCyan);
}

// ---- text cursor ----------------------------------------------------------

namespace {

// The cursor is the pixel row just below the cell.
int cursorY(int row) { return 335 - row * 14; }

void drawCursorLine(int column, int row, int colour) {
  ScreenPoint ends[2] = {{column * 8, cursorY(row)}, {column * 8 + 7, cursorY(row)}};
  drawPolyline(2, ends, colour, 0, 0);
}

}  // namespace

void showTextCursor(int column, int row) {
  // An unmoved cursor is skipped only if its first pixel still has the wanted colour, so a colour
  // change or something drawn over it brings a redraw. biosReadPixel is given the row counted from
  // the top.
  if (column == input.cursorColumn && row == input.cursorRow &&
      biosReadPixel(column * 8, kTopY - cursorY(row)) == input.cursorColour) {
    return;
  }
  if (!input.cursorEnabled) {
    return;
  }
  // Column -1 means no cursor is on the screen, so there is nothing to erase.
  if (input.cursorColumn != -1) {
    drawCursorLine(input.cursorColumn, input.cursorRow, kBlack);
  }
  drawCursorLine(column, row, input.cursorColour);
  input.cursorColumn = column;
  input.cursorRow = row;
}

// Switching on draws nothing; the line appears with the next showTextCursor. Switching off erases
// it and forgets its place.
void setTextCursorVisible(int on) {
  input.cursorEnabled = on ? 1 : 0;
  if (!on && input.cursorColumn != -1) {
    drawCursorLine(input.cursorColumn, input.cursorRow, kBlack);
    input.cursorColumn = input.cursorRow = -1;
  }
}

void saveTextCursor(int slot) {
  if (slot < 0 || slot > 1) {
    return;
  }
  // The flag has to be stored first, because the next call sets it to 0.
  input.cursorSaveSlot[slot] = input.cursorEnabled;
  setTextCursorVisible(0);
}

void restoreTextCursor(int slot) {
  if (slot < 0 || slot > 1) {
    return;
  }
  // A stored 0 leaves the cursor as it is and does not switch it off.
  if (input.cursorSaveSlot[slot] == 1) {
    setTextCursorVisible(1);
  }
}

KeyCode nextMenuEvent(MenuChoice *choice) {
  const KeyCode key = waitMenuEvent(choice);
  if (key != 0) {
    cycleKeyBar(key);
  }
  return key;
}

bool isEscapeEvent(KeyCode key, const MenuChoice &choice) { return key == kKeyEsc || choice.mode == kModeLeave; }

// *byMouse is written only for a click and *character only for a typed character, so the caller
// sets both beforehand. `choice` must not be null, as a click reads its scroll field.
KeyCode waitModeEvent(MenuChoice *choice, int *byMouse, int *character) {
  const KeyCode key = waitMenuEvent(choice);
  if (key != 0) {
    cycleKeyBar(key);
  } else {
    *byMouse = 1;
    if (choice->scroll != 0) {
      flashScrollButton(choice->scroll);
    }
  }
  if (key != 0 && isTypedCharacter(key)) {
    *character = key;
  }
  return key;
}

// A key such as 'x' satisfies neither this nor answersNo, so false here does not mean NO.
bool answersYes(KeyCode key, const MenuChoice &choice) {
  return key == kKeyEnter || key == 'Y' || key == 'y' || choice.command == kCommandEnter;
}

bool answersNo(KeyCode key, const MenuChoice &choice) { return isEscapeEvent(key, choice) || key == 'N' || key == 'n'; }
