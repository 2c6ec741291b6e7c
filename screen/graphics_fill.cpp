// Filled shapes: a boundary flood fill over spans, and the polygons and discs
// that are an outline filled from their centre.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/video.h"
#include "screen/graphics.h"
#include "screen/graphics_internal.h"

namespace {

// A span already painted on `row`, from `left` to `right`; the row to scan
// next is row + direction.
struct Span {
  int row, left, right, direction;
};

struct FillWork {
  std::vector<Span> stack;
  // Pixels painted by the fill in progress.  The fill colour need not be the
  // border colour, so the picture alone cannot tell a painted pixel from one
  // that still waits; this mask keeps every span from being painted twice and
  // the fill from running for ever.
  uint8_t painted[kScreenHeight][kScreenWidth] = {};
  int firstRow = kScreenHeight, lastRow = -1;  // rows of `painted` in use
};

FillWork work;

class BoundaryFill {
 public:
  BoundaryFill(uint8_t fill, uint8_t border) : fb_(videoFramebuffer()), fill_(fill), border_(border) {}

  void run(int x, int row) {
    // A seed on a border pixel is a region of no pixels: nothing is painted,
    // which also makes a second fill of an outline-coloured shape harmless.
    if (!open(x, row)) {
      return;
    }
    int left = x, right = x;
    while (left > 0 && open(left - 1, row)) {
      --left;
    }
    while (right < kScreenWidth - 1 && open(right + 1, row)) {
      ++right;
    }
    paint(row, left, right);
    push(row, left, right, -1);
    push(row, left, right, +1);
    while (!work.stack.empty()) {
      const Span span = work.stack.back();
      work.stack.pop_back();
      scan(span);
    }
  }

 private:
  bool open(int x, int row) const {
    return fb_[row * kScreenWidth + x] != border_ && !work.painted[row][x];
  }

  void paint(int row, int left, int right) {
    std::memset(fb_ + row * kScreenWidth + left, fill_, right - left + 1);
    std::memset(&work.painted[row][left], 1, right - left + 1);
    work.firstRow = std::min(work.firstRow, row);
    work.lastRow = std::max(work.lastRow, row);
  }

  void push(int row, int left, int right, int direction) {
    const int next = row + direction;
    if (next >= 0 && next < kScreenHeight) {
      work.stack.push_back({row, left, right, direction});
    }
  }

  // Paints every open run of the next row that touches the parent span,
  // following a run past the parent's ends; the parts that overhang the parent
  // are continued back in the parent's direction as well, which is how the
  // fill turns round the corners of concave shapes.
  void scan(const Span &parent) {
    const int row = parent.row + parent.direction;
    int x = parent.left;
    while (x <= parent.right) {
      if (!open(x, row)) {
        ++x;
        continue;
      }
      int left = x;
      if (x == parent.left) {
        while (left > 0 && open(left - 1, row)) {
          --left;
        }
      }
      int right = x;
      while (right < kScreenWidth - 1 && open(right + 1, row)) {
        ++right;
      }
      paint(row, left, right);
      push(row, left, right, parent.direction);
      if (left < parent.left) {
        push(row, left, parent.left - 1, -parent.direction);
      }
      if (right > parent.right) {
        push(row, parent.right + 1, right, -parent.direction);
      }
      x = right + 2;  // right + 1 is closed or off the screen
    }
  }

  uint8_t *fb_;
  uint8_t fill_, border_;
};

void forgetPainted() {
  for (int row = work.firstRow; row <= work.lastRow; ++row) {
    std::memset(work.painted[row], 0, sizeof work.painted[row]);
  }
  work.firstRow = kScreenHeight;
  work.lastRow = -1;
}

void plotClipped(long x, long y, uint8_t colour) {
  if (gfx::onScreen(x, y)) {
    videoFramebuffer()[gfx::rowOf(static_cast<int>(y)) * kScreenWidth + x] = colour;
  }
}

void plotQuadrants(int cx, int cy, int dx, int dy, uint8_t colour) {
  plotClipped(static_cast<long>(cx) + dx, static_cast<long>(cy) + dy, colour);
  plotClipped(static_cast<long>(cx) - dx, static_cast<long>(cy) + dy, colour);
  plotClipped(static_cast<long>(cx) + dx, static_cast<long>(cy) - dy, colour);
  plotClipped(static_cast<long>(cx) - dx, static_cast<long>(cy) - dy, colour);
}

// Traces a quarter from the top point (0, b) to the side point (a, 0), each
// step the one of "outward", "toward the centre row" or both whose point lies
// nearest the true ellipse, and mirrors it into the other three quarters.
// Every step moves at most one pixel each way, so the outline is closed for
// the 4-connected fill that follows.
void traceEllipse(int cx, int cy, int a, int b, uint8_t colour) {
  const int64_t a2 = static_cast<int64_t>(a) * a, b2 = static_cast<int64_t>(b) * b;
  const int64_t a2b2 = a2 * b2;
  auto error = [&](int64_t u, int64_t v) {
    const int64_t e = b2 * u * u + a2 * v * v - a2b2;
    return e < 0 ? -e : e;
  };
  int dx = 0, dy = b;
  for (;;) {
    plotQuadrants(cx, cy, dx, dy, colour);
    if (dy == 0) {
      // The two rows have met; the centre row runs out to the side points.
      if (dx >= a) {
        break;
      }
      ++dx;
      continue;
    }
    const int64_t both = error(dx + 1, dy - 1);
    const int64_t inward = error(dx, dy - 1);
    const int64_t outward = error(dx + 1, dy);
    if (both <= inward && both <= outward) {
      ++dx;
      --dy;
    } else if (inward <= outward) {
      --dy;
    } else {
      ++dx;
    }
  }
}

}  // namespace

namespace gfx {

void boundaryFill(int x, int y, int fillColour, int borderColour) {
  if (!onScreen(x, y)) {
    return;
  }
  BoundaryFill fill(fillColour & 0x0F, borderColour & 0x0F);
  fill.run(x, rowOf(y));
  forgetPainted();
}

void resetFillWork() {
  work.stack.clear();
  forgetPainted();
}

}  // namespace gfx

void floodFill(int x, int y, int fillColour, int borderColour) {
  if (!gfx::onScreen(x, y)) {
    return;
  }
  gfx::DrawingScope scope;
  gfx::boundaryFill(x, y, fillColour, borderColour);
}

void fillPolygon(int count, const ScreenPoint *points, int colour) {
  if (!points || count <= 0) {
    return;
  }
  gfx::DrawingScope scope;
  long sumX = 0, sumY = 0;
  for (int i = 0; i < count; ++i) {
    sumX += points[i].x;
    sumY += points[i].y;
  }
  gfx::polyline(count, points, colour, 0, 0);
  const ScreenPoint closing[2] = {points[count - 1], points[0]};
  gfx::polyline(2, closing, colour, 0, 0);
  gfx::boundaryFill(static_cast<int>(sumX / count), static_cast<int>(sumY / count), colour, colour);
}

void fillDisc(int x, int y, int radius, int colour) {
  if (radius < 0) {
    return;
  }
  const int a = radius == 0 ? 1 : radius;
  const int b = a * 3 / 4;
  // Bounding box wholly off the screen: nothing to trace and nothing to fill.
  if (static_cast<long>(x) + a < 0 || static_cast<long>(x) - a > kScreenWidth - 1 ||
      static_cast<long>(y) + b < 0 || static_cast<long>(y) - b > kScreenHeight - 1) {
    return;
  }
  gfx::DrawingScope scope;
  traceEllipse(x, y, a, b, colour & 0x0F);
  gfx::boundaryFill(x, y, colour, colour);
}
