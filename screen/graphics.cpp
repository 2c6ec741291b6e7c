// The drawing layer: ScreenPoints (y upward) onto the framebuffer (rows
// downward).  Every public operation hides the mouse cursor while it draws, so
// the driver's cursor can never end up inside a picture or a saved rectangle.
#include "screen/graphics.h"

#include <algorithm>
#include <cstring>

#include "art/art_tables.h"
#include "platform/video.h"
#include "screen/graphics_internal.h"

// Draws text, boxes, images and saved rectangles straight into the framebuffer, one colour byte
// per pixel, and leaves some cell text and window clearing to the BIOS. Public drawing calls open
// a DrawingScope and then call the gfx helpers or putText, which clip to the screen and open no
// scope themselves. Higher-level calls such as printAt, drawShape and drawTitledPanel are built
// from those public calls. The shared graphics state holds the text colours used by printField and
// the printChar calls, and the video mode that enterGraphicsMode saves for leaveGraphicsMode.
GraphicsState graphics;

namespace gfx {

DrawingScope::DrawingScope() { mouseCursorEnable(0); }

// Runs on every exit from the enclosing block, so an early return, as in drawBox's filled case,
// still brings the cursor back and reports the changed picture.
DrawingScope::~DrawingScope() {
  mouseCursorEnable(1);
  videoMarkChanged();
}

// Both corners are included, so left 3 and right 5 paint three pixels per row. The caller must
// already hold a DrawingScope and pass ordered corners, since reversed ones paint nothing.
void fillRect(int left, int bottom, int right, int top, uint8_t colour) {
  // Rectangles come from screen layouts; clipping keeps a stray one from
  // writing past the picture.
  left = std::max(left, 0);
  bottom = std::max(bottom, 0);
  right = std::min(right, kScreenWidth - 1);
  top = std::min(top, kScreenHeight - 1);
  // A rectangle wholly off the screen ends up reversed after clipping. Returning here keeps the
  // memset length from going to zero or below.
  if (left > right || bottom > top) {
    return;
  }
  uint8_t *fb = videoFramebuffer();
  // The y axis points up and rows count down, so the top edge gives the smaller row and the loop
  // starts there.
  for (int row = rowOf(top); row <= rowOf(bottom); ++row) {
    std::memset(fb + row * kScreenWidth + left, colour & 0x0F, right - left + 1);
  }
}

void putRows(int x, int y, int width, int height, const uint8_t *pixels, bool topRowFirst) {
  uint8_t *fb = videoFramebuffer();
  // Only the part on the screen is written (see fillRect).
  const long firstColumn = std::max(0L, -static_cast<long>(x));
  // Both limits are source columns, not screen positions. With x -3 and width 10 the first is 3,
  // which lands on screen column 0.
  const long lastColumn = std::min(static_cast<long>(width) - 1, kScreenWidth - 1 - static_cast<long>(x));
  if (firstColumn > lastColumn) {
    return;
  }
  for (int i = 0; i < height; ++i) {
    const int lineY = topRowFirst ? y + height - 1 - i : y + i;
    if (lineY < 0 || lineY >= kScreenHeight) {
      continue;
    }
    const uint8_t *source = pixels + static_cast<long>(i) * width;
    uint8_t *target = fb + rowOf(lineY) * kScreenWidth;
    for (long column = firstColumn; column <= lastColumn; ++column) {
      target[x + column] = source[column] & 0x0F;
    }
  }
}

}  // namespace gfx

using gfx::DrawingScope;
using gfx::onScreen;
using gfx::rowOf;

namespace {

constexpr int kGlyphHeight = 14;
constexpr int kPrintFieldLimit = 50;

// The program's working palette, colours 0 to 8; 9 belongs to the title box.
constexpr uint8_t kWorkingPalette[9] = {0x00, 0x3F, 0x04, 0x02, 0x01, 0x3E, 0x03, 0x05, 0x07};

// Paints 8 x 14 cells with (x, y) at the bottom left of the first one. When opaque is false, clear
// glyph bits leave the picture as it was.
void putText(int x, int y, const uint8_t *text, int length, int foreground, int background, bool opaque) {
  const uint8_t *font = graphicsFontVector();
  uint8_t *fb = videoFramebuffer();
  const uint8_t fg = foreground & 0x0F;
  const uint8_t bg = background & 0x0F;
  const int topRow = rowOf(y + kGlyphHeight - 1);
  for (int i = 0; i < length; ++i) {
    const long cellX = x + 8L * i;
    // Cells only move right, so the first one past the edge ends the text, while one left of the
    // screen is merely skipped because later cells may still show.
    if (cellX >= kScreenWidth) {
      break;
    }
    if (cellX + 7 < 0) {
      continue;
    }
    // Glyphs are 14 bytes each, indexed by character code, so code 65 starts at byte 910. Without
    // a font every bit counts as clear, and opaque text becomes a plain background strip.
    const uint8_t *glyph = font ? font + text[i] * kGlyphHeight : nullptr;
    for (int line = 0; line < kGlyphHeight; ++line) {
      const int row = topRow + line;
      if (row < 0 || row >= kScreenHeight) {
        continue;
      }
      const uint8_t bits = glyph ? glyph[line] : 0;
      uint8_t *pixels = fb + row * kScreenWidth;
      for (int bit = 0; bit < 8; ++bit) {
        const long px = cellX + bit;
        if (px < 0 || px >= kScreenWidth) {
          continue;
        }
        // The high bit is the leftmost pixel, so 0xC0 sets the first two pixels of the cell.
        if (bits & (0x80 >> bit)) {
          pixels[px] = fg;
        } else if (opaque) {
          pixels[px] = bg;
        }
      }
    }
  }
}

int textLength(const char *text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// Character codes from 128 up must index the font as positive numbers, which a signed char would
// not give.
const uint8_t *bytes(const char *text) { return reinterpret_cast<const uint8_t *>(text); }

}  // namespace

// This also puts the saved video mode back to 3, so calling it between enterGraphicsMode and
// leaveGraphicsMode loses the mode to return to.
void resetGraphics() {
  graphics = GraphicsState{};
  gfx::resetFillWork();
}

void enterGraphicsMode() {
  // The mode must be read before it is changed. A second call without leaving first would save the
  // graphics mode itself.
  graphics.savedVideoMode = biosGetVideoMode();
  biosSetVideoMode(kVideoModeEga);
  // Page 0 is the one the BIOS text services write to from now on.
  biosSetDisplayPage(0);
}

void leaveGraphicsMode() { biosSetVideoMode(graphics.savedVideoMode); }

void setPaletteRegister(int reg, int value) { biosSetPaletteRegister(reg, value); }

void loadWorkingPalette() {
  for (int reg = 0; reg < 9; ++reg) {
    biosSetPaletteRegister(reg, kWorkingPalette[reg]);
  }
}

void installScreenFont() { setGraphicsFontVector(kProgramFont); }

const uint8_t *screenFont() { return kProgramFont; }

int setPixel(int x, int y, int colour) {
  if (!onScreen(x, y)) {
    return -1;
  }
  DrawingScope scope;
  videoFramebuffer()[rowOf(y) * kScreenWidth + x] = colour & 0x0F;
  return 0;
}

int readPixel(int x, int y) {
  if (!onScreen(x, y)) {
    return -1;
  }
  return videoFramebuffer()[rowOf(y) * kScreenWidth + x];
}

// The corners may come in any order. The outline repeats its first point, because a polyline of
// four points would leave the top edge open.
void drawBox(int x1, int y1, int x2, int y2, int colour, int filled) {
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int bottom = std::min(y1, y2), top = std::max(y1, y2);
  DrawingScope scope;
  if (filled) {
    gfx::fillRect(left, bottom, right, top, colour);
    return;
  }
  const ScreenPoint outline[5] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
  gfx::polyline(5, outline, colour, 0, 0);
}

void drawShape(int x1, int y1, int x2, int y2, int colour, char kind) {
  switch (kind) {
    case 'L': {
      const ScreenPoint line[2] = {{x1, y1}, {x2, y2}};
      drawPolyline(2, line, colour, 0, 0);
      break;
    }
    case 'B':
      drawBox(x1, y1, x2, y2, colour, 0);
      break;
    case 'F':
      drawBox(x1, y1, x2, y2, colour, 1);
      break;
    default:
      break;
  }
}

void drawTitledPanel(int left, int bottom, int right, int titleBottom, int top) {
  drawBox(left, bottom, right, titleBottom, kBlack, 1);
  drawBox(left, titleBottom, right, top, kCyan, 1);
  // The frame comes after both fills because they cover the border pixels too; the line under the
  // title bar likewise goes over the row that both fills share.
  drawBox(left, bottom, right, top, kRed, 0);
  drawShape(left, titleBottom, right, titleBottom, kRed, 'L');
}

void drawWindowFrame(int left, int bottom, int right, int top, int titleBarBottom) {
  drawBox(left, bottom, right, top, kBlack, 1);
  drawBox(left, titleBarBottom, right, top, kCyan, 1);
  drawBox(left, bottom, right, top, kRed, 0);
  const ScreenPoint line[2] = {{left, titleBarBottom}, {right, titleBarBottom}};
  drawPolyline(2, line, kRed, 0, 0xFFFF);
}

void drawText(int x, int y, const char *text, int foreground, int background) {
  drawTextN(x, y, bytes(text), textLength(text), foreground, background);
}

void drawTextN(int x, int y, const uint8_t *text, int length, int foreground, int background) {
  if (!text || length <= 0) {
    return;
  }
  DrawingScope scope;
  putText(x, y, text, length, foreground, background, true);
}

void drawTextTransparent(int x, int y, const char *text, int colour) {
  const int length = textLength(text);
  if (length == 0) {
    return;
  }
  DrawingScope scope;
  putText(x, y, bytes(text), length, colour, 0, false);
}

void writeCellText(int column, int row, const char *text, int attribute) {
  const int length = textLength(text);
  if (length == 0) {
    return;
  }
  DrawingScope scope;
  for (int i = 0; i < length; ++i) {
    biosWriteCharAttr(column + i, row, bytes(text)[i], static_cast<uint8_t>(attribute));
  }
}

void clearCellWindow(int leftColumn, int topRow, int rightColumn, int bottomRow, int colour) {
  DrawingScope scope;
  biosClearWindow(leftColumn, topRow, rightColumn, bottomRow, static_cast<uint8_t>(colour));
}

void putImage(int x, int y, int width, int height, const uint8_t *pixels) {
  if (!pixels || width <= 0 || height <= 0) {
    return;
  }
  DrawingScope scope;
  gfx::putRows(x, y, width, height, pixels, false);
}

// The destination needs 4 + width x height bytes, with both edges counted. A width of 300 is
// stored as 0x2C, 0x01.
void saveScreenRect(int x1, int y1, int x2, int y2, uint8_t *destination) {
  if (!destination) {
    return;
  }
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int bottom = std::min(y1, y2), top = std::max(y1, y2);
  const int width = right - left + 1, height = top - bottom + 1;
  destination[0] = width & 0xFF;
  destination[1] = (width >> 8) & 0xFF;
  destination[2] = height & 0xFF;
  destination[3] = (height >> 8) & 0xFF;
  uint8_t *out = destination + 4;
  const uint8_t *fb = videoFramebuffer();
  DrawingScope scope;
  for (int y = top; y >= bottom; --y) {
    for (int x = left; x <= right; ++x) {
      *out++ = onScreen(x, y) ? fb[rowOf(y) * kScreenWidth + x] : 0;
    }
  }
}

// Here (x, y) is the bottom left corner, so putting a picture back in place takes the smaller x
// and smaller y given to saveScreenRect.
void restoreScreenRect(int x, int y, const uint8_t *image) {
  if (!image) {
    return;
  }
  const int width = image[0] | (image[1] << 8);
  const int height = image[2] | (image[3] << 8);
  if (width == 0 || height == 0) {
    return;
  }
  DrawingScope scope;
  gfx::putRows(x, y, width, height, image + 4, true);
}

// Background 0 goes through the BIOS with the foreground as attribute; any other background is
// drawn by putText at the cell's pixel position, so row 0 starts at y 336.
void printAt(int column, int row, const char *text, int foreground, int background) {
  if (textLength(text) == 0) {
    return;
  }
  if (background != 0) {
    drawText(column * 8, cellBottom(row), text, foreground, background);
  } else {
    // The BIOS paints the cell's clear pixels in colour 0 itself.
    writeCellText(column, row, text, foreground);
  }
}

void printAtPixel(int x, int y, const char *text, int foreground, int background) {
  drawText(x, y, text, foreground, background);
}

void printField(int column, int row, int length, const char *text) {
  // The longest field is 49 characters, which leaves the last byte of the zeroed buffer as
  // terminator. A longer request prints nothing instead of being cut.
  if (length >= kPrintFieldLimit || !text) {
    return;
  }
  char field[kPrintFieldLimit] = {};
  // Text shorter than the field ends it early and is not padded, so older characters further right
  // stay on the screen.
  for (int i = 0; i < length && text[i] != '\0'; ++i) {
    field[i] = text[i];
  }
  printAt(column, row, field, graphics.textForeground, graphics.textBackground);
}

// Character 0 makes an empty string, so nothing is printed and the cell keeps its contents.
void printCharAt(int column, int row, uint8_t character) {
  const char text[2] = {static_cast<char>(character), '\0'};
  printAt(column, row, text, graphics.textForeground, graphics.textBackground);
}

void printCharAtPixel(int x, int y, uint8_t character) {
  const char text[2] = {static_cast<char>(character), '\0'};
  drawText(x, y, text, graphics.textForeground, graphics.textBackground);
}
