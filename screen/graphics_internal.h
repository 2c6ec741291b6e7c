// Shared by the files of the drawing layer only: the primitives that write
// the framebuffer without touching the mouse cursor, so that one public
// operation hides the cursor once however many primitives it uses.
#pragma once
#include <cstdint>

#include "platform/video.h"
#include "screen/input.h"

namespace gfx {

// Hides the mouse cursor for the lifetime of a drawing operation and tells
// the host that the picture changed.
struct DrawingScope {
  DrawingScope();
  ~DrawingScope();
  DrawingScope(const DrawingScope &) = delete;
  DrawingScope &operator=(const DrawingScope &) = delete;
};

inline int rowOf(int y) { return kScreenHeight - 1 - y; }
inline bool onScreen(long x, long y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }

void fillRect(int left, int bottom, int right, int top, uint8_t colour);
// Image rows bottom-up (PixelImage) or top-down (ScreenImage), clipped.
void putRows(int x, int y, int width, int height, const uint8_t *pixels, bool topRowFirst);
void polyline(int count, const ScreenPoint *points, int colour, int patterned, uint16_t pattern);
void boundaryFill(int x, int y, int fillColour, int borderColour);
void resetFillWork();

}  // namespace gfx
