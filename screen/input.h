// Mouse, input events and the editors' text cursor.
#pragma once
#include <cstdint>
#include "screen/keys.h"

// Command choices of an input event (the command column's boxes 1 to 11).
enum CommandChoice : int {
  kCommandClear = 1, kCommandInOut = 2, kCommandSearch = 3, kCommandRandomSearch = 4,
  kCommandCombine = 5, kCommandDateTime = 6, kCommandFunction = 7, kCommandMark = 8,
  kCommandNext = 9, kCommandSet = 10, kCommandAlarm = 11, kCommandEnter = 13,
  kCommandPage2F3 = 20,
};

struct MenuChoice {
  int mode = 0;     // 1..6 ModeId, 7 leave
  int command = 0;  // 1 CLEAR .. 11 SCH. ALARM, 13 Enter, 20 F3 on bar page 2
  int scroll = 0;   // 1..4 upper strip, 11..14 lower strip
};

struct ScreenPoint {
  int x = 0, y = 0;  // y counted upward from the bottom line
};

struct InputState {
  int mousePresent = 0;
  int mouseShown = 0;
  ScreenPoint mousePosition{300, 200};
  int leftLatch = 0, rightLatch = 0;
  int keyBarPage = 1;
  // text cursor
  int cursorEnabled = 0;
  int cursorColumn = -1, cursorRow = -1;
  int cursorColour = 0;
  int cursorSaveSlot[2] = {0, 0};
};
extern InputState input;
void resetInput();

// Mouse driver wrappers; -1 when no mouse is present.
int mouseInit();
int mouseShutdown();
int mouseShowAt(int x, int y);
int mouseRead(ScreenPoint *position, int *left, int *right);
int mouseCursorEnable(int on);

int pollClick();
KeyCode waitMenuEvent(MenuChoice *choice);  // 0 for a mouse click
// waitMenuEvent with every key also offered to cycleKeyBar, as the screens
// that wait for a choice do.
KeyCode nextMenuEvent(MenuChoice *choice);
// Esc, or a click on the ESC icon.
bool isEscapeEvent(KeyCode key, const MenuChoice &choice);
// The answers to a YES/NO prompt: Enter, Y, y or the ENTER command; N, n or
// an escape.
bool answersYes(KeyCode key, const MenuChoice &choice);
bool answersNo(KeyCode key, const MenuChoice &choice);
// A mode's wait for its next key or click: a key is offered to the key bar
// and, when it types a character, given in *character too; a click on a
// scroll button flashes it.  *byMouse is 1 for a click.
KeyCode waitModeEvent(MenuChoice *choice, int *byMouse, int *character);
MenuChoice decodeClick(ScreenPoint position);
MenuChoice decodeKey(KeyCode key);
void cycleKeyBar(KeyCode key);

void showTextCursor(int column, int row);
void setTextCursorVisible(int on);
void saveTextCursor(int slot);     // stores the enabled flag, switches the cursor off
void restoreTextCursor(int slot);  // on again only when the stored flag was 1
