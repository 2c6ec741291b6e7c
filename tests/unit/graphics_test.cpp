// The BIOS video services and the drawing layer, checked pixel by pixel on
// the framebuffer.  Text tests install a font of their own, so nothing here
// depends on how the program's glyphs are drawn.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/graphics.h"
#include "screen/input.h"

namespace {

// The coordinates written out in the tests below count on 640 by 350 pixels, so 639 and 349 are
// the last visible ones.
constexpr int W = kScreenWidth;
constexpr int H = kScreenHeight;

using Picture = std::vector<uint8_t>;

// Every glyph different and with both set and clear bits on most rows.
const std::array<uint8_t, 256 * 14> &testFont() {
  // Built on first use and kept until the program ends, because the drawing layer holds a pointer
  // to it and not a copy.
  static const std::array<uint8_t, 256 * 14> font = [] {
    std::array<uint8_t, 256 * 14> f{};
    for (int c = 0; c < 256; ++c) {
      for (int line = 0; line < 14; ++line) {
        f[c * 14 + line] = static_cast<uint8_t>((c * 37 + line * 11 + 5) ^ (line << 4) ^ 0x5A);
      }
    }
    return f;
  }();
  return font;
}

// Drawing coordinates count y upwards from the bottom, the framebuffer stores the top row first:
// at(0, 0) is element 349 * 640. There is no range check, so callers must stay on the screen.
// Being a reference, it also serves to set a pixel.
uint8_t &at(int x, int y) { return videoFramebuffer()[(H - 1 - y) * W + x]; }

Picture snapshot() { return Picture(videoFramebuffer(), videoFramebuffer() + W * H); }

// Writes the framebuffer directly, so that the starting picture does not depend on the drawing
// functions under test.
void paintScreen(uint8_t colour) { std::memset(videoFramebuffer(), colour, W * H); }

// A busy picture, so that "nothing drawn" and "restored" are real claims.
void paintNoise() {
  // The seed is fixed, so each call paints the same picture. Several tests rely on this: they
  // paint, draw one way, paint again, draw the other way and compare.
  uint32_t state = 12345;
  for (int i = 0; i < W * H; ++i) {
    state = state * 1103515245u + 12345u;
    videoFramebuffer()[i] = (state >> 16) & 0x0F;
  }
}

int countColour(uint8_t colour) {
  int n = 0;
  for (int i = 0; i < W * H; ++i) {
    n += videoFramebuffer()[i] == colour;
  }
  return n;
}

// The obviously right boundary fill: every pixel 4-connected to the seed
// through pixels that are not of the border colour.
Picture referenceFill(Picture picture, int x, int y, uint8_t fill, uint8_t border) {
  // The picture is taken by value, so the caller's copy stays as it was. A seed off the screen or
  // on the border returns it unchanged.
  if (x < 0 || x >= W || y < 0 || y >= H) {
    return picture;
  }
  auto index = [](int px, int py) { return (H - 1 - py) * W + px; };
  if (picture[index(x, y)] == border) {
    return picture;
  }
  // Visited pixels need marks of their own. The region may already hold the fill colour, so the
  // colour cannot tell whether a pixel has been reached.
  std::vector<char> seen(W * H, 0);
  std::deque<std::pair<int, int>> queue{{x, y}};
  seen[index(x, y)] = 1;
  while (!queue.empty()) {
    auto [px, py] = queue.front();
    queue.pop_front();
    picture[index(px, py)] = fill;
    const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (auto &n : next) {
      if (n[0] < 0 || n[0] >= W || n[1] < 0 || n[1] >= H) {
        continue;
      }
      const int i = index(n[0], n[1]);
      if (!seen[i] && picture[i] != border) {
        // Marked when queued and not when painted, so that no pixel enters the queue twice.
        seen[i] = 1;
        queue.push_back({n[0], n[1]});
      }
    }
  }
  return picture;
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetMouse();
    resetInput();
    resetVideo();
    resetGraphics();
    enterGraphicsMode();
    // Must follow enterGraphicsMode, because setting the mode puts the ROM font into the vector.
    setGraphicsFontVector(testFont().data());
  }
  void TearDown() override {
    resetVideo();
    resetGraphics();
  }
};

// ---------------------------------------------------------------- video mode

TEST_F(GraphicsTest, ModeSetClearsPictureAndLoadsBiosPaletteAndRomFont) {
  // Picture, palette and font are all changed first, so that each check after the second
  // enterGraphicsMode shows something being put back and not just left alone.
  paintNoise();
  for (int reg = 0; reg < 16; ++reg) {
    setPaletteRegister(reg, 0x2A);
  }
  installScreenFont();
  leaveGraphicsMode();
  EXPECT_EQ(biosGetVideoMode(), kVideoModeText);

  enterGraphicsMode();
  EXPECT_EQ(graphics.savedVideoMode, kVideoModeText);
  EXPECT_EQ(biosGetVideoMode(), kVideoModeEga);
  EXPECT_EQ(biosDisplayPage(), 0);
  EXPECT_EQ(countColour(0), W * H);
  // The usual EGA defaults: register 6 holds 0x14, which is brown, where the row would suggest
  // 0x06, and the bright colours 8 to 15 are 0x38 to 0x3F.
  const int bios[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (int reg = 0; reg < 16; ++reg) {
    EXPECT_EQ(biosPaletteRegister(reg), bios[reg]) << "register " << reg;
  }
  EXPECT_EQ(graphicsFontVector(), romFont8x14());
}

TEST_F(GraphicsTest, WorkingPaletteSetsNineColoursAndLeavesTheTitleColour) {
  // Register 9 gets a value that is not its default. Finding 0x03 there afterwards proves that the
  // palette load sets registers 0 to 8 and passes this one by.
  setPaletteRegister(9, 0x03);
  loadWorkingPalette();
  const int expected[16] = {0x00, 0x3F, 0x04, 0x02, 0x01, 0x3E, 0x03, 0x05,
                            0x07, 0x03, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (int reg = 0; reg < 16; ++reg) {
    EXPECT_EQ(biosPaletteRegister(reg), expected[reg]) << "register " << reg;
  }
}

TEST_F(GraphicsTest, ScreenFontGoesIntoTheFontVector) {
  installScreenFont();
  EXPECT_EQ(graphicsFontVector(), screenFont());
}

TEST(EgaColourTest, SixBitValuesBecomeMonitorColours) {
  struct Case {
    int value;
    uint8_t r, g, b;
  };
  // Bits 0 to 2 add 0xAA to blue, green and red, bits 3 to 5 add 0x55 in the same order. 0x14 is
  // red from bit 2 and weak green from bit 4, so AA 55 00; 0x3E lacks bit 0, so blue stays at 55
  // while the other two reach FF.
  const Case cases[] = {
      {0x00, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0xAA}, {0x02, 0x00, 0xAA, 0x00},
      {0x04, 0xAA, 0x00, 0x00}, {0x07, 0xAA, 0xAA, 0xAA}, {0x14, 0xAA, 0x55, 0x00},
      {0x38, 0x55, 0x55, 0x55}, {0x3E, 0xFF, 0xFF, 0x55}, {0x3F, 0xFF, 0xFF, 0xFF},
  };
  for (const Case &c : cases) {
    // 1 occurs in no expected colour, so a component the function forgets to write makes the check
    // fail.
    uint8_t r = 1, g = 1, b = 1;
    egaValueToRgb(c.value, &r, &g, &b);
    EXPECT_EQ(r, c.r) << std::hex << c.value;
    EXPECT_EQ(g, c.g) << std::hex << c.value;
    EXPECT_EQ(b, c.b) << std::hex << c.value;
  }
}

TEST_F(GraphicsTest, DrawingTellsTheHostOnce) {
  // Clears the mark that setting up the screen may have left, so the next call can answer for
  // drawBox alone.
  videoTakeChanged();
  drawBox(1, 1, 5, 5, 2, 1);
  EXPECT_TRUE(videoTakeChanged());
  EXPECT_FALSE(videoTakeChanged());
}

// ------------------------------------------------------- BIOS character write

TEST_F(GraphicsTest, BiosCharacterWriteReplacesOrXorsTheGlyph) {
  struct Case {
    const char *what;
    uint8_t attribute;
    uint8_t setColour, clearColour;  // on a cell painted in colour 5
  };
  // With 0x1C the clear bits become 0 and not 1: the high nibble is no background colour here.
  // With 0x83 set bits give 5 ^ 3 = 6, and clear bits keep the 5 that was there.
  const Case cases[] = {
      {"replace", 0x03, 3, 0},
      {"only the low nibble is the colour", 0x1C, 0x0C, 0},
      {"bit 7 XORs the glyph and keeps the rest", 0x83, 5 ^ 3, 5},
  };
  const int column = 7, row = 3;
  const uint8_t character = 'Q';
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    paintScreen(5);
    biosWriteCharAttr(column, row, character, c.attribute);
    // The whole screen is checked, not just the cell, so a stray pixel anywhere fails. Rows count
    // from the top here, as biosReadPixel wants them.
    for (int hardwareRow = 0; hardwareRow < H; ++hardwareRow) {
      for (int x = 0; x < W; ++x) {
        uint8_t expected = 5;
        const int line = hardwareRow - row * 14, bit = x - column * 8;
        if (line >= 0 && line < 14 && bit >= 0 && bit < 8) {
          const uint8_t bits = testFont()[character * 14 + line];
          // Bit 7 of a font byte is the leftmost pixel, so the mask moves right with x.
          expected = (bits & (0x80 >> bit)) ? c.setColour : c.clearColour;
        }
        ASSERT_EQ(biosReadPixel(x, hardwareRow), expected) << x << "," << hardwareRow;
      }
    }
  }
}

TEST_F(GraphicsTest, CellTextStopsAtTheRightEdgeInsteadOfWrapping) {
  paintScreen(4);
  // Columns run from 0 to 79, so A and B still fit and C and D have no place. The expected picture
  // is made from two single character writes.
  writeCellText(78, 2, "ABCD", 1);
  const Picture after = snapshot();
  paintScreen(4);
  biosWriteCharAttr(78, 2, 'A', 1);
  biosWriteCharAttr(79, 2, 'B', 1);
  EXPECT_EQ(after, snapshot());
}

TEST_F(GraphicsTest, ClearCellWindowFillsWholeCells) {
  paintScreen(2);
  clearCellWindow(3, 1, 5, 2, 7);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Cell rows count from the top: y = 335 gives (349 - 335) / 14 = row 1. Both corner cells
      // belong to the window.
      const int column = x / 8, row = (H - 1 - y) / 14;
      const bool inside = column >= 3 && column <= 5 && row >= 1 && row <= 2;
      ASSERT_EQ(at(x, y), inside ? 7 : 2) << x << "," << y;
    }
  }
}

// ---------------------------------------------------------------- boxes, shapes

TEST_F(GraphicsTest, BoxCornersInAnyOrderGiveTheSameRectangle) {
  const int left = 20, bottom = 30, right = 60, top = 45;
  struct Corners {
    int x1, y1, x2, y2;
  };
  // All four ways to name two opposite corners, each tried as an outline and filled; the picture
  // must be the same, with both corners part of the box.
  const Corners orders[] = {{left, bottom, right, top},
                            {right, top, left, bottom},
                            {left, top, right, bottom},
                            {right, bottom, left, top}};
  for (int filled = 0; filled <= 1; ++filled) {
    for (const Corners &c : orders) {
      SCOPED_TRACE(testing::Message() << "filled " << filled << " from " << c.x1 << "," << c.y1);
      paintScreen(0);
      drawBox(c.x1, c.y1, c.x2, c.y2, 6, filled);
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const bool inBox = x >= left && x <= right && y >= bottom && y <= top;
          const bool onEdge = inBox && (x == left || x == right || y == bottom || y == top);
          ASSERT_EQ(at(x, y), (filled ? inBox : onEdge) ? 6 : 0) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(GraphicsTest, FilledBoxPartlyOffTheScreenFillsOnlyTheVisiblePart) {
  drawBox(-20, 340, 10, 400, 3, 1);
  // Of the box, x 0 to 10 and y 340 to 349 are on the screen, which makes 11 columns by 10 rows.
  EXPECT_EQ(countColour(3), 11 * 10);
  EXPECT_EQ(at(0, 349), 3);
  EXPECT_EQ(at(10, 340), 3);
  EXPECT_EQ(at(11, 340), 0);
}

TEST_F(GraphicsTest, ShapeLettersDrawLineBoxOrFilledBoxAndNothingElse) {
  struct Case {
    char kind;
    int expect;  // 0 nothing, 1 line, 2 outline, 3 filled
  };
  // The letters are case sensitive: lower case draws nothing, just like an unknown letter or a
  // NUL.
  const Case cases[] = {{'L', 1}, {'B', 2}, {'F', 3}, {'X', 0}, {'l', 0}, {'b', 0}, {'\0', 0}};
  const int x1 = 30, y1 = 40, x2 = 90, y2 = 70;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind));
    paintNoise();
    const Picture before = snapshot();
    // The expected picture comes from drawPolyline or drawBox themselves. For a letter that draws
    // nothing neither branch runs, and the plain noise is what is expected.
    if (c.expect == 1) {
      const ScreenPoint line[2] = {{x1, y1}, {x2, y2}};
      drawPolyline(2, line, 5, 0, 0);
    } else if (c.expect >= 2) {
      drawBox(x1, y1, x2, y2, 5, c.expect == 3);
    }
    const Picture expected = snapshot();
    // Puts the noise back, so that drawShape starts from the same picture as the direct call did.
    std::memcpy(videoFramebuffer(), before.data(), before.size());
    drawShape(x1, y1, x2, y2, 5, c.kind);
    EXPECT_EQ(snapshot(), expected);
  }
}

// ---------------------------------------------------------------- lines

struct LineCase {
  const char *what;
  ScreenPoint from, to;
  // The complete set of pixels. Together with the count at the end of the test, one extra pixel
  // fails as surely as a missing one.
  std::vector<std::pair<int, int>> pixels;
};

TEST_F(GraphicsTest, LinesPlotTheBresenhamPixelsFromTheLeftEnd) {
  // The line from (0,0) to (4,2) appears in both directions with the same pixels, so a line must
  // not depend on which end is given first. The clipped cases pin the pixels that remain, not just
  // that the line stays on the screen.
  const std::vector<LineCase> cases = {
      {"shallow rising", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"the same drawn right to left", {4, 2}, {0, 0}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"steep rising", {10, 10}, {12, 15}, {{10, 10}, {11, 11}, {11, 12}, {11, 13}, {12, 14}, {12, 15}}},
      {"steep falling", {0, 5}, {3, 0}, {{0, 5}, {1, 4}, {1, 3}, {2, 2}, {3, 1}, {3, 0}}},
      {"single point", {7, 7}, {7, 7}, {{7, 7}}},
      {"clipped at the left edge", {-3, 0}, {7, 5},
       {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {6, 5}, {7, 5}}},
      {"clipped through the corner", {-10, -10}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"falling off the top right", {636, 346}, {645, 355}, {{636, 346}, {637, 347}, {638, 348}, {639, 349}}},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.what);
    paintScreen(0);
    const ScreenPoint points[2] = {c.from, c.to};
    drawPolyline(2, points, 9, 0, 0);
    for (auto [x, y] : c.pixels) {
      EXPECT_EQ(at(x, y), 9) << x << "," << y;
    }
    EXPECT_EQ(countColour(9), static_cast<int>(c.pixels.size()));
  }
}

TEST_F(GraphicsTest, LinesAreClippedToTheScreen) {
  struct Case {
    const char *what;
    ScreenPoint from, to;
    int count;
    ScreenPoint first, last;
  };
  // "Outside the corner" has one end left of the screen and the other below it, so neither edge
  // alone rules it out, yet it passes x = 0 at y = -5. In the last case the ends are 4,000,000,000
  // apart, more than a 32-bit int can hold, so clipping has to calculate wider than that.
  const Case cases[] = {
      {"across the whole width", {-100, 10}, {700, 10}, 640, {0, 10}, {639, 10}},
      {"across the whole height", {320, -5}, {320, 400}, 350, {320, 0}, {320, 349}},
      {"both ends left of the screen", {-50, 10}, {-5, 200}, 0, {}, {}},
      {"both ends above the screen", {10, 360}, {600, 500}, 0, {}, {}},
      {"passing outside the corner", {-10, 5}, {5, -10}, 0, {}, {}},
      {"huge coordinates", {-2000000000, 100}, {2000000000, 100}, 640, {0, 100}, {639, 100}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    paintScreen(0);
    const ScreenPoint points[2] = {c.from, c.to};
    drawPolyline(2, points, 4, 0, 0);
    EXPECT_EQ(countColour(4), c.count);
    // Cases that draw nothing leave first and last at (0,0), where no pixel is expected.
    if (c.count > 0) {
      EXPECT_EQ(at(c.first.x, c.first.y), 4);
      EXPECT_EQ(at(c.last.x, c.last.y), 4);
    }
  }
}

// Dashed lines: for every segment the k-th pixel from its left end takes
// entry k mod 16 of the colour list; the list holds the line colour where the
// pattern bit (from bit 15 down) is set and, where it is clear, the colour the
// first point of the polyline had before drawing.  The segments here are
// horizontal or diagonal so the pixel order is plain.
TEST_F(GraphicsTest, DashedPolylineFollowsThePatternFromEachLeftEnd) {
  struct Case {
    const char *what;
    uint16_t pattern;
    std::vector<ScreenPoint> points;
  };
  // 0xF0F0 gives four pixels on and four off. 0x8001 sets entries 0 and 15, so pixels 15 and 16 of
  // a long segment are a pair.
  const Case cases[] = {
      {"half dashes", 0xF0F0, {{10, 20}, {60, 20}, {80, 40}, {30, 40}}},
      {"sparse dots", 0x8001, {{100, 100}, {150, 150}, {200, 150}}},
      {"solid pattern", 0xFFFF, {{5, 5}, {40, 5}}},
      {"empty pattern draws the first point's colour", 0x0000, {{5, 5}, {40, 5}}},
      {"first segment right to left", 0xC000, {{90, 60}, {20, 60}, {40, 80}}},
  };
  // The colour under the first point differs from the background, so a gap filled with the wrong
  // one of the two shows.
  const uint8_t lineColour = 2, background = 3, underFirstPoint = 6;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    paintScreen(background);
    at(c.points[0].x, c.points[0].y) = underFirstPoint;
    Picture expected = snapshot();
    for (size_t s = 0; s + 1 < c.points.size(); ++s) {
      ScreenPoint a = c.points[s], b = c.points[s + 1];
      // The pattern counts from the left end even when the points run to the left, as in the last
      // case, where (90,60) is the far end.
      if (b.x < a.x) {
        std::swap(a, b);
      }
      const int step = b.y > a.y ? 1 : (b.y < a.y ? -1 : 0);
      for (int k = 0; k <= b.x - a.x; ++k) {
        // k starts at 0 for each segment, so the pattern does not carry on round a corner. With
        // 0xC000, pixels 0, 1, 16 and 17 are set.
        const bool set = c.pattern & (0x8000 >> (k % 16));
        // Where segments meet, the later one overwrites the corner pixel, so the segments have to
        // be painted here in the same order as drawPolyline takes them.
        expected[(H - 1 - (a.y + k * step)) * W + a.x + k] = set ? lineColour : underFirstPoint;
      }
    }
    drawPolyline(static_cast<int>(c.points.size()), c.points.data(), lineColour, 1, c.pattern);
    EXPECT_EQ(snapshot(), expected);
  }
}

// ---------------------------------------------------------------- flood fill

struct FillCase {
  const char *what;
  void (*draw)();  // the border, in colour 1
  ScreenPoint seed;
  uint8_t fill, border;
  // Checked besides the comparison with referenceFill, so that a mistake shared by both fills
  // would still show.
  std::vector<ScreenPoint> untouched;  // points outside the region
};

void drawBoxBorder() { drawBox(100, 100, 200, 180, 1, 0); }

void drawUShape() {
  // Two arms, x 100 to 140 and 180 to 220, joined by the base below y = 140. The notch around x =
  // 160 is open at the top and lies outside. The last point repeats the first, since drawPolyline
  // gets just the segments between the listed points.
  const ScreenPoint u[] = {{100, 100}, {220, 100}, {220, 250}, {180, 250}, {180, 140},
                           {140, 140}, {140, 250}, {100, 250}, {100, 100}};
  drawPolyline(9, u, 1, 0, 0);
}

void drawDiamond() {
  const ScreenPoint d[] = {{300, 50}, {400, 120}, {300, 190}, {200, 120}, {300, 50}};
  drawPolyline(5, d, 1, 0, 0);
}

// A diagonal across the whole screen: only diagonal steps between its pixels.
void drawScreenDiagonal() {
  const ScreenPoint line[] = {{0, 0}, {639, 349}};
  drawPolyline(2, line, 1, 0, 0);
}

// The interior already holds scattered pixels of the fill colour.
void drawBoxWithSpeckles() {
  drawBox(50, 50, 150, 120, 1, 0);
  for (int y = 52; y < 119; y += 3) {
    // Rows are three apart, so y changes between even and odd and the start moves between 52 and
    // 53. The staggered dots stand in the way of a fill that takes its own colour for a border.
    for (int x = 52 + y % 2; x < 149; x += 4) {
      at(x, y) = 2;
    }
  }
}

void drawNothing() {}

TEST_F(GraphicsTest, FloodFillPaintsExactlyTheRegionInsideTheBorder) {
  const FillCase cases[] = {
      {"box", drawBoxBorder, {150, 150}, 2, 1, {{99, 150}, {150, 181}, {0, 0}}},
      {"concave U from the left arm", drawUShape, {120, 200}, 2, 1, {{160, 200}, {160, 245}, {0, 0}}},
      {"concave U from the right arm", drawUShape, {200, 200}, 2, 1, {{160, 200}, {160, 245}, {0, 0}}},
      {"diamond of diagonal lines", drawDiamond, {300, 120}, 2, 1, {{210, 60}, {390, 180}, {300, 191}}},
      {"diagonal gaps do not leak", drawScreenDiagonal, {600, 10}, 2, 1, {{10, 300}, {320, 300}}},
      {"fill colour equal to border", drawDiamond, {300, 120}, 1, 1, {{210, 60}}},
      {"interior already speckled with the fill colour", drawBoxWithSpeckles, {100, 80}, 2, 1, {{0, 0}}},
      {"fill over filled pixels", drawBoxWithSpeckles, {53, 52}, 2, 1, {{0, 0}}},
      {"whole empty screen", drawNothing, {320, 175}, 5, 1, {}},
      {"seed on a border pixel", drawBoxBorder, {100, 150}, 2, 1, {{150, 150}, {0, 0}}},
  };
  for (const FillCase &c : cases) {
    SCOPED_TRACE(c.what);
    paintScreen(0);
    c.draw();
    // Has to be worked out before floodFill runs, from the picture with the border in it.
    const Picture expected = referenceFill(snapshot(), c.seed.x, c.seed.y, c.fill, c.border);
    floodFill(c.seed.x, c.seed.y, c.fill, c.border);
    EXPECT_EQ(snapshot(), expected);
    for (const ScreenPoint &p : c.untouched) {
      EXPECT_NE(at(p.x, p.y), c.fill) << p.x << "," << p.y;
    }
  }
}

TEST_F(GraphicsTest, FloodFillFromOffTheScreenDoesNothing) {
  drawBoxBorder();
  const Picture before = snapshot();
  // One step beyond each of the four edges: 640 and 350 are the first coordinates off the screen.
  const ScreenPoint seeds[] = {{-1, 150}, {640, 150}, {150, -1}, {150, 350}};
  for (const ScreenPoint &s : seeds) {
    floodFill(s.x, s.y, 2, 1);
    EXPECT_EQ(snapshot(), before) << s.x << "," << s.y;
  }
}

TEST_F(GraphicsTest, FloodFillCanRepaintTheSameRegion) {
  drawBoxBorder();
  floodFill(150, 150, 2, 1);
  // Only colour 1 bounds the second fill, so it must run over the pixels the first one left in
  // colour 2.
  floodFill(150, 150, 3, 1);
  // The reference starts from the finished picture, so it changes something just where the fill
  // left a gap. The checks for colours 3 and 2 below show that the repainting took place at all.
  const Picture expected = referenceFill(snapshot(), 150, 150, 3, 1);
  EXPECT_EQ(snapshot(), expected);
  EXPECT_EQ(at(150, 150), 3);
  EXPECT_EQ(countColour(2), 0);
}

// ---------------------------------------------------------------- polygons, discs

TEST_F(GraphicsTest, FilledTriangleIsSolidAndStaysInside) {
  const ScreenPoint triangle[] = {{100, 100}, {260, 110}, {170, 230}};
  fillPolygon(3, triangle, 7);
  // Outline and fill are one colour: every row of the triangle is one run.
  int rows = 0;
  for (int y = 0; y < H; ++y) {
    int first = -1, last = -1, count = 0;
    for (int x = 0; x < W; ++x) {
      if (at(x, y) == 7) {
        first = first < 0 ? x : first;
        last = x;
        ++count;
      }
    }
    if (count > 0) {
      ++rows;
      // The number of coloured pixels equals the distance from first to last just when there is no
      // hole between them.
      EXPECT_EQ(count, last - first + 1) << "row " << y;
    }
  }
  EXPECT_EQ(rows, 230 - 100 + 1);
  // The mean of the corners, rounded down: (100 + 260 + 170) / 3 = 176 and (100 + 110 + 230) / 3 =
  // 146.
  EXPECT_EQ(at(176, 146), 7);  // the centre point
  EXPECT_EQ(at(100, 230), 0);
  EXPECT_EQ(at(260, 100), 0);
  // No pixel of a third colour may remain, such as one used for a temporary border.
  EXPECT_EQ(countColour(0) + countColour(7), W * H);
}

TEST_F(GraphicsTest, PolygonWithoutPointsDrawsNothing) {
  const ScreenPoint none[1] = {};
  fillPolygon(0, none, 7);
  fillPolygon(-3, none, 7);
  EXPECT_EQ(countColour(0), W * H);
}

TEST_F(GraphicsTest, DiscOfRadiusZeroIsTheDiscOfRadiusOne) {
  fillDisc(300, 200, 1, 4);
  const Picture one = snapshot();
  paintScreen(0);
  fillDisc(300, 200, 0, 4);
  EXPECT_EQ(snapshot(), one);
  // Vertical semi-axis 0: a run of three on the centre row.
  EXPECT_EQ(countColour(4), 3);
  EXPECT_EQ(at(299, 200), 4);
  EXPECT_EQ(at(301, 200), 4);
}

TEST_F(GraphicsTest, SmallDiscHasItsExactPixels) {
  // The vertical semi-axis is 2 * 3 / 4 = 1 in whole numbers, so the disc has three rows, of 3, 5
  // and 3 pixels.
  fillDisc(50, 50, 2, 4);
  const std::vector<std::pair<int, int>> pixels = {
      {49, 51}, {50, 51}, {51, 51}, {48, 50}, {49, 50}, {50, 50},
      {51, 50}, {52, 50}, {49, 49}, {50, 49}, {51, 49}};
  for (auto [x, y] : pixels) {
    EXPECT_EQ(at(x, y), 4) << x << "," << y;
  }
  EXPECT_EQ(countColour(4), static_cast<int>(pixels.size()));
}

TEST_F(GraphicsTest, DiscsAreSolidSymmetricEllipses) {
  const int cx = 320, cy = 175;
  for (int radius : {3, 7, 10, 33, 100, 170}) {
    SCOPED_TRACE(radius);
    paintScreen(0);
    fillDisc(cx, cy, radius, 5);
    // Discs are flattened to three quarters of their width, rounded down: radius 10 gives 7 and so
    // 15 rows. Even 170 gives 127, rows 48 to 302, so none of these discs meets an edge.
    const int b = radius * 3 / 4;
    int rows = 0;
    for (int y = 0; y < H; ++y) {
      int first = -1, last = -1, count = 0;
      for (int x = 0; x < W; ++x) {
        if (at(x, y) == 5) {
          first = first < 0 ? x : first;
          last = x;
          ++count;
        }
      }
      if (count == 0) {
        continue;
      }
      ++rows;
      ASSERT_EQ(count, last - first + 1) << "row " << y;
      ASSERT_EQ(cx - first, last - cx) << "row " << y;
      // The row mirrored at the centre must have a pixel at the same left end. As the loop passes
      // both halves, each is checked against the other.
      ASSERT_EQ(at(first, 2 * cy - y), 5) << "row " << y;
      ASSERT_GE(first, cx - radius);
      if (y == cy) {
        EXPECT_EQ(count, 2 * radius + 1);
      }
    }
    EXPECT_EQ(rows, 2 * b + 1);
  }
}

TEST_F(GraphicsTest, DiscsNearOrOffTheEdge) {
  fillDisc(-200, 100, 50, 5);
  fillDisc(100, 500, 50, 5);
  EXPECT_EQ(countColour(5), 0);
  // Centre on the screen, the rest clipped: the visible part is still filled.
  fillDisc(5, 5, 40, 5);
  EXPECT_EQ(at(0, 0), 5);
  // On the centre row the disc reaches to about 5 + 40 = 45; the checks take the pixel before that
  // and the one after it.
  EXPECT_EQ(at(44, 5), 5);
  EXPECT_EQ(at(46, 5), 0);
}

// ---------------------------------------------------------------- text

void expectGlyph(int x, int y, uint8_t character, int foreground, int background) {
  for (int line = 0; line < 14; ++line) {
    const uint8_t bits = testFont()[character * 14 + line];
    for (int bit = 0; bit < 8; ++bit) {
      const int expected = (bits & (0x80 >> bit)) ? foreground : background;
      ASSERT_EQ(at(x + bit, y + 13 - line), expected)
          << "character " << static_cast<int>(character) << " line " << line << " bit " << bit;
    }
  }
}

TEST_F(GraphicsTest, TextSitsOnItsBottomLeftCornerWithTheTopRowAbove) {
  paintScreen(3);
  drawText(16, 100, "Ab", 1, 6);
  expectGlyph(16, 100, 'A', 1, 6);
  expectGlyph(24, 100, 'b', 1, 6);
  // Two glyphs cover 16 by 14 pixels, and neither of their colours is 3, so this count shows that
  // nothing outside the two cells changed.
  EXPECT_EQ(countColour(3), W * H - 16 * 14);
}

TEST_F(GraphicsTest, TransparentTextLeavesTheBackground) {
  paintScreen(3);
  drawTextTransparent(40, 200, "z", 1);
  expectGlyph(40, 200, 'z', 1, 3);
}

TEST_F(GraphicsTest, CountedTextDrawsEveryByteIncludingZero) {
  // The 0 in the middle would end a C string, and 0xE9 would become a negative font index if it
  // were read as a signed char.
  const uint8_t text[3] = {'a', 0, 0xE9};
  drawTextN(80, 30, text, 3, 2, 4);
  expectGlyph(80, 30, 'a', 2, 4);
  expectGlyph(88, 30, 0, 2, 4);
  expectGlyph(96, 30, 0xE9, 2, 4);
}

TEST_F(GraphicsTest, TextAtTheEdgeIsClippedNotWrapped) {
  paintScreen(3);
  // 'A' takes the last eight columns and 'B' would start at 640, off the screen. Rows 343 to 356
  // are asked for, of which just the lower seven lines of the glyph are visible.
  drawText(632, 343, "AB", 1, 6);
  // Only the parts of 'A' on the screen; nothing lands on another row.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < 632; ++x) {
      ASSERT_EQ(at(x, y), 3) << x << "," << y;
    }
  }
  for (int y = 0; y < 343; ++y) {
    ASSERT_EQ(at(635, y), 3) << y;
  }
}

TEST_F(GraphicsTest, PrintAtWithoutBackgroundLooksTheSameButGoesThroughTheBios) {
  paintNoise();
  printAt(10, 5, "Hi!", 1, 2);
  // The text's cells are columns 80 to 103 in framebuffer rows 70 to 83. Turning the background
  // colour 2 into 0 there gives the picture the second call has to produce.
  Picture withBackground = snapshot();
  for (int row = 5 * 14; row < 6 * 14; ++row) {
    for (int x = 80; x < 104; ++x) {
      uint8_t &p = withBackground[row * W + x];
      p = p == 2 ? 0 : p;
    }
  }
  paintNoise();
  printAt(10, 5, "Hi!", 1, 0);
  EXPECT_EQ(snapshot(), withBackground);

  // The BIOS honours the XOR bit of the attribute; drawText has none.
  paintScreen(5);
  printAt(0, 0, "H", 0x81, 0);
  // Cell row 0 is the top one, and its bottom pixel row is 350 - 14 = 336.
  expectGlyph(0, 336, 'H', 5 ^ 1, 5);
}

TEST_F(GraphicsTest, PrintAtWithEmptyTextDrawsNothing) {
  paintNoise();
  const Picture before = snapshot();
  printAt(3, 3, "", 1, 2);
  printAt(3, 3, "", 1, 0);
  // A null pointer counts as empty text.
  printAt(3, 3, nullptr, 1, 2);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(GraphicsTest, PrintFieldPrintsTheFirstBytesUpToTheLimit) {
  const std::string long49(49, 'x'), long60(60, 'y');
  struct Case {
    int length;
    std::string text;
    std::string expected;  // what printAt would have to print
  };
  // 49 is the longest length that prints. From 50 on nothing appears, even when the text itself is
  // short, as "ABC" with length 200 shows.
  const Case cases[] = {
      {3, "ABCDEF", "ABC"},
      {10, "AB", "AB"},
      {0, "ABC", ""},
      {49, long60, long60.substr(0, 49)},
      {49, long49, long49},
      {50, long60, ""},
      {200, "ABC", ""},
  };
  // printField takes its colours from these two fields, while printAt gets the same ones as
  // arguments.
  graphics.textForeground = 1;
  graphics.textBackground = 4;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " text " << c.text);
    paintNoise();
    printAt(2, 7, c.expected.c_str(), 1, 4);
    const Picture expected = snapshot();
    paintNoise();
    printField(2, 7, c.length, c.text.c_str());
    EXPECT_EQ(snapshot(), expected);
  }
}

TEST_F(GraphicsTest, SingleCharactersUseTheProcessTextColours) {
  graphics.textForeground = 7;
  graphics.textBackground = 8;
  printCharAt(4, 10, 'k');
  // Cell row 10 has its bottom pixel row at 336 - 10 * 14 = 196, and column 4 starts at x = 32.
  expectGlyph(32, 336 - 140, 'k', 7, 8);
  printCharAtPixel(301, 17, 'm');
  expectGlyph(301, 17, 'm', 7, 8);
}

// ---------------------------------------------------------------- images

TEST_F(GraphicsTest, PutImageDrawsRowsFromTheBottomUp) {
  // The first three bytes are the lowest row. 0x17 has a bit set above the colour bits and must
  // come out as 7.
  const uint8_t image[] = {1, 2, 3, 4, 5, 6, 0x17, 8, 9};
  putImage(10, 20, 3, 3, image);
  EXPECT_EQ(at(10, 20), 1);
  EXPECT_EQ(at(12, 20), 3);
  EXPECT_EQ(at(10, 21), 4);
  EXPECT_EQ(at(10, 22), 7);  // a colour number has four bits
  EXPECT_EQ(at(12, 22), 9);
  EXPECT_EQ(countColour(0), W * H - 9);
}

TEST_F(GraphicsTest, PutImageAtTheEdgeDoesNotWrapIntoTheNextRow) {
  const uint8_t image[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  putImage(638, 348, 4, 2, image);
  // Of the four columns 638 and 639 are visible, in rows 348 and 349. A pixel that ran on past the
  // right edge of row 349 would turn up at (0, 348), the next row in memory.
  EXPECT_EQ(countColour(1), 4);
  EXPECT_EQ(at(639, 349), 1);
  EXPECT_EQ(at(0, 348), 0);
}

TEST_F(GraphicsTest, SavedRectangleHasItsSizeAndTopRowFirst) {
  paintNoise();
  std::vector<uint8_t> image(4 + 31 * 12);
  saveScreenRect(70, 40, 40, 51, image.data());  // corners in either order
  // The header is width and height, two bytes each with the low byte first: 70 - 40 + 1 = 31 and
  // 51 - 40 + 1 = 12.
  EXPECT_EQ(image[0] | image[1] << 8, 31);
  EXPECT_EQ(image[2] | image[3] << 8, 12);
  EXPECT_EQ(image[4], at(40, 51));
  EXPECT_EQ(image[4 + 30], at(70, 51));
  // One row further, 31 bytes on, is the row below the top one, so y goes down as the offset goes
  // up.
  EXPECT_EQ(image[4 + 31], at(40, 50));
  EXPECT_EQ(image.back(), at(70, 40));
}

TEST_F(GraphicsTest, SaveAndRestoreRoundTrip) {
  paintNoise();
  const Picture before = snapshot();
  std::vector<uint8_t> image(4 + 200 * 100);
  // The corners are swapped on purpose; the size is still 300 - 101 + 1 = 200 by 249 - 150 + 1 =
  // 100.
  saveScreenRect(300, 249, 101, 150, image.data());
  drawBox(101, 150, 300, 249, 0, 1);
  // Restoring takes the lower left corner, not the corner that was given first when saving.
  restoreScreenRect(101, 150, image.data());
  EXPECT_EQ(snapshot(), before);

  // Somewhere else: the same pixels, shifted.
  restoreScreenRect(400, 10, image.data());
  for (int dy = 0; dy < 100; ++dy) {
    for (int dx = 0; dx < 200; ++dx) {
      // The source is looked up in the picture taken at the start, with the same bottom-up index
      // as at() uses.
      ASSERT_EQ(at(400 + dx, 10 + dy), before[(H - 1 - (150 + dy)) * W + 101 + dx]);
    }
  }
}

TEST_F(GraphicsTest, SetAndReadPixelClipToTheScreen) {
  EXPECT_EQ(setPixel(639, 349, 0x1A), 0);
  EXPECT_EQ(readPixel(639, 349), 0x0A);
  // The same pixel seen from the other side: y = 349 counted from the bottom is hardware row 0.
  EXPECT_EQ(biosReadPixel(639, 0), 0x0A);
  EXPECT_EQ(setPixel(640, 0, 3), -1);
  EXPECT_EQ(setPixel(0, -1, 3), -1);
  EXPECT_EQ(readPixel(-1, 0), -1);
  // One pixel changed in all, so the two refused writes did not land elsewhere on the screen.
  EXPECT_EQ(countColour(0), W * H - 1);
}

}  // namespace
