// The drawing layer on the EGA screen.  Positions are ScreenPoints (x from the
// left, y upward from the bottom line), text positions are cells.
#pragma once
#include <cstdint>
#include "screen/input.h"

// Working palette colours.
constexpr int kBlack = 0, kWhite = 1, kRed = 2, kGreen = 3, kBlue = 4, kYellow = 5,
              kCyan = 6, kMagenta = 7, kGrey = 8;

struct GraphicsState {
  int textForeground = 1;
  int textBackground = 0;
  int savedVideoMode = 3;
};
extern GraphicsState graphics;
void resetGraphics();

// The y of the bottom pixel row of text row `row` (cells are 8 x 14).
constexpr int cellBottom(int row) { return 336 - 14 * row; }

void enterGraphicsMode();
void leaveGraphicsMode();
void setPaletteRegister(int reg, int value);
void loadWorkingPalette();
void installScreenFont();
const uint8_t *screenFont();  // the program's 8 x 14 font

int setPixel(int x, int y, int colour);  // -1 outside the screen
int readPixel(int x, int y);
void drawPolyline(int count, const ScreenPoint *points, int colour, int patterned, uint16_t pattern);
void drawBox(int x1, int y1, int x2, int y2, int colour, int filled);
void drawShape(int x1, int y1, int x2, int y2, int colour, char kind);
// A mode's panel: black body up to its cyan title bar, a red frame and a red
// line under the title bar.
void drawTitledPanel(int left, int bottom, int right, int titleBottom, int top);
// A menu window's frame: the same parts, the body filled first to the top.
void drawWindowFrame(int left, int bottom, int right, int top, int titleBarBottom);
void fillPolygon(int count, const ScreenPoint *points, int colour);
void fillDisc(int x, int y, int radius, int colour);
void floodFill(int x, int y, int fillColour, int borderColour);
void drawText(int x, int y, const char *text, int foreground, int background);
void drawTextN(int x, int y, const uint8_t *text, int length, int foreground, int background);
void drawTextTransparent(int x, int y, const char *text, int colour);
void writeCellText(int column, int row, const char *text, int attribute);
void clearCellWindow(int leftColumn, int topRow, int rightColumn, int bottomRow, int colour);
void putImage(int x, int y, int width, int height, const uint8_t *pixels);
// ScreenImage: width, height (16-bit little-endian), then width x height
// colour bytes from the top row down.
void saveScreenRect(int x1, int y1, int x2, int y2, uint8_t *destination);
void restoreScreenRect(int x, int y, const uint8_t *image);

void printAt(int column, int row, const char *text, int foreground, int background);
void printAtPixel(int x, int y, const char *text, int foreground, int background);
void printField(int column, int row, int length, const char *text);
void printCharAt(int column, int row, uint8_t character);
void printCharAtPixel(int x, int y, uint8_t character);
