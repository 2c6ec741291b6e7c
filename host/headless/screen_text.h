// Reading the screen back as text: each 8 x 14 cell in any two colours is
// matched against the installed font, so tests can assert on what a user sees.
#pragma once
#include <string>

// The character drawn with its bottom-left corner at pixel (x, hardware row
// of the bottom line), as UTF-8: a space for a cell of one colour, a middle
// dot for a cell that is not a glyph of the installed font.
std::string decodeCellAt(int x, int bottomHardwareRow);
// Text cell (column, row) of the 25 x 80 grid.
std::string decodeCell(int column, int row);
// `count` characters from ScreenPoint (x, y), advancing 8 pixels each.
std::string decodeTextAt(int x, int y, int count);
// One line of 80 cells.
std::string decodeScreenLine(int row);
// 25 lines of 80 cells, each ending in a newline.
std::string decodeScreen();
// UTF-8 length in characters.
int utf8Length(const std::string &text);
