// What the FUNCTION menu's operations share; nothing outside function/
// includes this.
#pragma once
#include "screen/input.h"

// A window: the body in colour 0, a colour-6 title bar from titleBarBottom
// to the top, a colour-2 frame and a colour-2 line on the title bar's
// bottom, the title in colour 1 on 6 at pixel (titleX, titleY).
void drawMenuWindow(int left, int bottom, int right, int top, int titleBarBottom, const char *title, int titleX,
                    int titleY);

// One call of the line editor on a dialog's text of at most `limit`
// characters shown from (column, row), the cursor carried in *cursor from one
// call to the next; what ended it, as its key and as a menu choice.
struct DialogLineEnd {
  int length = 0;   // the result length of editLine
  KeyCode key = 0;  // its end key
  MenuChoice choice;
};
DialogLineEnd editDialogLine(int column, int row, int *cursor, int limit, uint8_t *text);

// The editors' state that a dialog borrows for its line editor and gives
// back: the cursor position and the edit kind of the mode's own editing, and
// the text cursor, which the dialog shows and takes away with it.
struct BorrowedEditor {
  int position;
  int editKind;
  int cursorEnabled;
};
BorrowedEditor borrowEditor();
void giveBackEditor(const BorrowedEditor &saved);

