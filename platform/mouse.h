// The mouse driver (interrupt 33h) as the program uses it.  Positions are the
// driver's: x 0..639, row 0..349 from the top.
#pragma once

int mouseDriverReset();                  // AX = 0000h: 0 when no driver answers, else FFFFh
void mouseDriverSetRatio(int cx, int dx);// AX = 000Fh
void mouseDriverShowCursor();            // AX = 0001h
void mouseDriverHideCursor();            // AX = 0002h
void mouseDriverSetPosition(int x, int row);  // AX = 0004h
// AX = 0003h: buttons bit 0 left, bit 1 right.  Polls the host first.
void mouseDriverRead(int *x, int *row, int *buttons);
bool mouseDriverCursorShown();

// Host side.
void mouseHostSetPresent(bool present);
void mouseHostUpdate(int x, int row, int buttons);
void resetMouse();
