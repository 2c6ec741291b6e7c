// Lines: Cohen-Sutherland clipping, then Bresenham from the left end point.
// Dashed lines take their colours from a 16-entry list built from the pattern.
#include <cstdint>

#include "platform/video.h"
#include "screen/graphics.h"
#include "screen/graphics_internal.h"

namespace {

constexpr int kLastColumn = kScreenWidth - 1;
constexpr int kLastRow = kScreenHeight - 1;

enum Outcode : int { kAbove = 8, kBelow = 4, kLeftOf = 2, kRightOf = 1 };

// Coordinates here are columns and hardware rows (downward).  The crossings
// are computed in 64-bit so that no caller's coordinates can overflow; for the
// 16-bit range the program uses the results equal 32-bit arithmetic.
struct Point64 {
  int64_t x, row;
};

int outcode(Point64 p) {
  int code = 0;
  if (p.row < 0) {
    code |= kAbove;
  }
  if (p.row > kLastRow) {
    code |= kBelow;
  }
  if (p.x < 0) {
    code |= kLeftOf;
  }
  if (p.x > kLastColumn) {
    code |= kRightOf;
  }
  return code;
}

// Moves outside end points onto the screen's edge; false when nothing of the
// line is on the screen.
bool clipLine(Point64 &a, Point64 &b) {
  // Each pass puts one coordinate of one end on a limit; four passes are
  // enough, the rest is a guard against a loop.
  for (int pass = 0; pass < 8; ++pass) {
    const int codeA = outcode(a), codeB = outcode(b);
    if ((codeA | codeB) == 0) {
      return true;
    }
    if (codeA & codeB) {
      return false;
    }
    const bool moveA = codeA != 0;
    const int code = moveA ? codeA : codeB;
    Point64 &p = moveA ? a : b;
    const Point64 &q = moveA ? b : a;
    Point64 moved{};
    if (code & kAbove) {
      moved = {p.x + (q.x - p.x) * (0 - p.row) / (q.row - p.row), 0};
    } else if (code & kBelow) {
      moved = {p.x + (q.x - p.x) * (kLastRow - p.row) / (q.row - p.row), kLastRow};
    } else if (code & kLeftOf) {
      moved = {0, p.row + (q.row - p.row) * (0 - p.x) / (q.x - p.x)};
    } else {
      moved = {kLastColumn, p.row + (q.row - p.row) * (kLastColumn - p.x) / (q.x - p.x)};
    }
    p = moved;
  }
  return false;
}

// One line in the colours of `colours`, entry k for the k-th pixel plotted
// (cycling after 16), always from the left end point.
void drawLine(ScreenPoint from, ScreenPoint to, const uint8_t colours[16]) {
  Point64 a{from.x, static_cast<int64_t>(kLastRow) - from.y};
  Point64 b{to.x, static_cast<int64_t>(kLastRow) - to.y};
  if (!clipLine(a, b)) {
    return;
  }
  // A vertical line keeps the order it was given in, so its dashes start at
  // the caller's first point.
  if (b.x < a.x) {
    const Point64 swap = a;
    a = b;
    b = swap;
  }
  int x = static_cast<int>(a.x), row = static_cast<int>(a.row);
  const int dx = static_cast<int>(b.x - a.x);
  const int rowStep = b.row >= a.row ? 1 : -1;
  const int dy = static_cast<int>(b.row >= a.row ? b.row - a.row : a.row - b.row);
  uint8_t *fb = videoFramebuffer();
  unsigned index = 0;
  if (dx >= dy) {
    int error = -(dx / 2);
    for (int i = 0; i <= dx; ++i) {
      fb[row * kScreenWidth + x] = colours[index++ & 15];
      error += dy;
      if (error >= 0) {
        row += rowStep;
        error -= dx;
      }
      ++x;
    }
  } else {
    int error = -(dy / 2);
    for (int i = 0; i <= dy; ++i) {
      fb[row * kScreenWidth + x] = colours[index++ & 15];
      error += dx;
      if (error >= 0) {
        ++x;
        error -= dy;
      }
      row += rowStep;
    }
  }
}

}  // namespace

namespace gfx {

void polyline(int count, const ScreenPoint *points, int colour, int patterned, uint16_t pattern) {
  if (!points || count < 2) {
    return;
  }
  uint8_t colours[16];
  if (patterned) {
    // Clear bits show what the screen had at the first point before drawing,
    // so a dashed line over a plain background looks gapped.
    const int under = readPixel(points[0].x, points[0].y);
    const uint8_t gap = under < 0 ? 0 : static_cast<uint8_t>(under);
    for (int i = 0; i < 16; ++i) {
      colours[i] = (pattern & (0x8000 >> i)) ? (colour & 0x0F) : gap;
    }
  } else {
    for (uint8_t &c : colours) {
      c = colour & 0x0F;
    }
  }
  for (int i = 0; i + 1 < count; ++i) {
    drawLine(points[i], points[i + 1], colours);
  }
}

}  // namespace gfx

void drawPolyline(int count, const ScreenPoint *points, int colour, int patterned, uint16_t pattern) {
  if (!points || count < 2) {
    return;
  }
  gfx::DrawingScope scope;
  gfx::polyline(count, points, colour, patterned, pattern);
}
