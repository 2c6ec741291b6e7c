// artsheet DIR: draws the generated fonts and pictures into PNG sheets, so
// that a glyph or a picture can be judged by eye after it was mended.
// Not part of the build; from the source directory:
//   g++ -std=c++20 -I. tools/artsheet.cpp build-x/generated/art_tables.cpp -lpng -o /tmp/artsheet
//   /tmp/artsheet /tmp/sheets
// Pixels are drawn 3 wide and 4 high, the shape they had on a 4:3 monitor
// showing 640 x 350.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art/art_tables.h"

namespace {

constexpr int kScaleX = 3;
constexpr int kScaleY = 4;

struct Rgb {
  uint8_t r, g, b;
};

// The working palette of the program (colours 0..8) in 8-bit RGB.
constexpr Rgb kPalette[16] = {
    {0, 0, 0},       {255, 255, 255}, {170, 0, 0},     {0, 170, 0},     {0, 0, 170},    {255, 255, 85},
    {0, 170, 170},   {170, 0, 170},   {170, 170, 170}, {0, 170, 170},   {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

struct Sheet {
  int width, height;
  std::vector<uint8_t> colours;  // top row first
};

Sheet makeSheet(int width, int height, uint8_t colour) {
  return Sheet{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, colour)};
}

void plot(Sheet &sheet, int x, int y, uint8_t colour) {
  if (x >= 0 && y >= 0 && x < sheet.width && y < sheet.height) {
    sheet.colours[static_cast<size_t>(y) * sheet.width + x] = colour;
  }
}

void drawGlyph(Sheet &sheet, const uint8_t *rows, int height, int x, int y, uint8_t ink, int paper = -1) {
  for (int r = 0; r < height; ++r) {
    for (int b = 0; b < 8; ++b) {
      if ((rows[r] & (0x80 >> b)) != 0) {
        plot(sheet, x + b, y + r, ink);
      } else if (paper >= 0) {
        plot(sheet, x + b, y + r, static_cast<uint8_t>(paper));
      }
    }
  }
}

void drawString(Sheet &sheet, const uint8_t *font, int height, const std::string &text, int x, int y, uint8_t ink,
                int paper = -1) {
  for (unsigned char c : text) {
    drawGlyph(sheet, font + c * height, height, x, y, ink, paper);
    x += 8;
  }
}

int writePng(const Sheet &sheet, const std::string &path) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return -1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return -1;
  }
  png_init_io(png, file);
  int width = sheet.width * kScaleX;
  int height = sheet.height * kScaleY;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c = kPalette[sheet.colours[static_cast<size_t>(y / kScaleY) * sheet.width + x / kScaleX] & 15];
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return 0;
}

// A 16 x 16 table of a font: row and column headings in hex, each glyph in a
// cell of its own on black, and the cell's frame in grey so that the glyph's
// extent shows.
Sheet fontTable(const uint8_t *font, int glyphs, int height, const uint8_t *labelFont) {
  int cellW = 12;
  int cellH = height + 4;
  Sheet sheet = makeSheet(24 + 16 * cellW, 18 + (glyphs / 16) * cellH, 8);
  const char *hex = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    drawString(sheet, labelFont, 14, std::string(1, hex[i]), 24 + i * cellW + 2, 2, 0);
  }
  for (int row = 0; row < glyphs / 16; ++row) {
    drawString(sheet, labelFont, 14, std::string(1, hex[row]) + "_", 2, 18 + row * cellH + (cellH - 14) / 2, 0);
    for (int col = 0; col < 16; ++col) {
      int x = 24 + col * cellW + 1;
      int y = 18 + row * cellH + 1;
      for (int yy = 0; yy < height + 2; ++yy) {
        for (int xx = 0; xx < 10; ++xx) {
          plot(sheet, x + xx, y + yy, 0);
        }
      }
      drawGlyph(sheet, font + (row * 16 + col) * height, height, x + 1, y + 1, 1);
    }
  }
  return sheet;
}

void drawMono(Sheet &sheet, const MonoPicture &picture, int left, int top, uint8_t ink, uint8_t paper) {
  for (int r = 0; r < picture.height; ++r) {
    const uint8_t *bits = picture.bits + (picture.height - 1 - r) * picture.bytesPerRow;
    for (int x = 0; x < picture.width; ++x) {
      bool set = (bits[x / 8] & (0x80 >> (x % 8))) != 0;
      plot(sheet, left + x, top + r, set ? ink : paper);
    }
  }
}

// The mode strip as the main screen lays it out (screen y counts upward from
// the bottom line, so a bottom-left corner (x, y) lands at sheet row 349 - y).
Sheet modeStrip() {
  Sheet sheet = makeSheet(340, 60, 8);
  int originX = 292;
  auto at = [&](int x, int y, int h) { return std::pair<int, int>{x - originX, (349 - y) - (h - 1) + 5}; };
  for (int k = 0; k < 7; ++k) {
    uint8_t background = k == 2 ? 7 : 4;  // one icon highlighted, as when its mode runs
    for (int y = 300; y <= 349; ++y) {
      for (int x = 296 + 48 * k; x <= 335 + 48 * k; ++x) {
        auto [sx, sy] = at(x, y, 1);
        plot(sheet, sx, sy, background);
      }
    }
  }
  struct Mono {
    const MonoPicture *picture;
    int x, y, mode;
  };
  const Mono pictures[] = {{&kPictureTelephone, 301, 321, 1}, {&kPictureMemo, 397, 319, 3},
                           {&kPictureSchedule, 446, 319, 4},  {&kPictureCalendar, 488, 321, 5},
                           {&kPictureSecret, 536, 324, 6}};
  for (const Mono &m : pictures) {
    auto [sx, sy] = at(m.x, m.y, m.picture->height);
    drawMono(sheet, *m.picture, sx, sy, 1, m.mode == 3 ? 7 : 4);
  }
  // The business card is drawn from primitives, not a picture: a white card
  // with three dotted lines.
  for (int y = 324; y <= 344; ++y) {
    for (int x = 348; x <= 379; ++x) {
      auto [sx, sy] = at(x, y, 1);
      plot(sheet, sx, sy, 1);
    }
  }
  struct Dots {
    int x1, x2, y;
    unsigned pattern;
  };
  for (Dots d : {Dots{357, 370, 338, 0xAAAA}, Dots{353, 376, 335, 0xCCCC}, Dots{353, 376, 334, 0xCCCC}}) {
    for (int x = d.x1; x <= d.x2; ++x) {
      if ((d.pattern >> (15 - (x - d.x1) % 16)) & 1) {
        auto [sx, sy] = at(x, d.y, 1);
        plot(sheet, sx, sy, 4);
      }
    }
  }
  {
    auto [sx, sy] = at(587, 312, kPictureEsc.height);
    for (int r = 0; r < kPictureEsc.height; ++r) {
      for (int x = 0; x < kPictureEsc.width; ++x) {
        uint8_t c = kPictureEsc.pixels[(kPictureEsc.height - 1 - r) * kPictureEsc.width + x];
        plot(sheet, sx + x, sy + r, c == 8 ? 4 : c);  // the grey takes the icon's background
      }
    }
  }
  struct Label {
    const char *text;
    int x, y, mode;
  };
  const Label labels[] = {{"TEL", 305, 301, 1},  {"BUSI.", 344, 309, 2}, {"CARD", 349, 301, 2},
                          {"MEMO", 397, 301, 3}, {"SCHE", 445, 309, 4},  {"DULE", 445, 301, 4},
                          {"CALE", 493, 309, 5}, {"NDAR", 493, 301, 5},  {"SEC", 545, 309, 6},
                          {"RET", 545, 301, 6}};
  for (const Label &label : labels) {
    auto [sx, sy] = at(label.x, label.y, 8);
    drawString(sheet, kRomFont8x8, 8, label.text, sx, sy, 1, label.mode == 3 ? 7 : 4);
  }
  return sheet;
}

// Running text in the program's colours, to judge spacing and weight.
Sheet textSample() {
  const std::string lines[] = {
      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789",
      "the quick brown fox jumps over the lazy dog  +-*/=<>()[]{}",
      "Tel. 030/123 45-67  \"Meyer & Co.\" 12:30 ~ #4 $9.50 100% @home",
      "\xA0\xA1\xA2\xA3\xA4 \xA5\xA6\xA7\xA8\xA9 \xAA\xAB\xAC\xAD\xAE \xC0\xC1\xC2\xC3\xC4 \xC5\xC6\xC7\xC8\xC9"
      "\xCA\xCB\xCC\xCD \xAF\xBF \xCE\xCF\xDD\xDE\xDF",
      "\xB0\xB1\xB2\xB3\xB4 \xB5\xB6\xB7\xB8\xB9 \xBA\xBB\xBC\xBD\xBE \xD0\xD1\xD2\xD3\xD4 \xD5\xD6\xD7\xD8\xD9"
      "\xDA\xDB\xDC \xE0\xE1\xE2\xE3\xE4 \xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7",
      "Gr\xD3\xCD\xB1 aus K\xD3ln, Ca\xDA\xB6 cr\xBA\xCB, M\xB7\xD7\xB3 Espa\xD7" "a, \xC1le, S\xDBo Paulo",
      "\x10 marked  \x12 print  \x13 send  A\x8D" "B  field\x8E  line\x8F  \x9C 9:00",
      "                                       \x9D         12\x9E 13\x9F 14:",
      "                                     10:30",
  };
  Sheet sheet = makeSheet(8 * 72 + 16, 14 * 9 + 16, 4);
  for (int i = 0; i < 9; ++i) {
    drawString(sheet, kProgramFont, 14, lines[i], 8, 8 + i * 14, 1, 4);
  }
  return sheet;
}

Sheet titleBox() {
  const std::string top = "\xC9" + std::string(26, '\xCD') + "\xBB";
  const std::string bottom = "\xC8" + std::string(26, '\xCD') + "\xBC";
  const std::string lines[] = {top, "\xBA PQD TOOL  Version 1.10   \xBA", "\xBA" + std::string(26, ' ') + "\xBA",
                               bottom};
  Sheet sheet = makeSheet(8 * 30, 14 * 4 + 8, 0);
  for (int i = 0; i < 4; ++i) {
    drawString(sheet, kRomFont8x14, 14, lines[i], 4, 4 + i * 14, 9);
  }
  return sheet;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artsheet DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  int failed = 0;
  failed |= writePng(fontTable(kProgramFont, 256, 14, kProgramFont), dir + "/program_font.png");
  failed |= writePng(fontTable(kRomFont8x14, 256, 14, kProgramFont), dir + "/rom_font_8x14.png");
  failed |= writePng(fontTable(kRomFont8x8, 128, 8, kProgramFont), dir + "/rom_font_8x8.png");
  failed |= writePng(textSample(), dir + "/text_sample.png");
  failed |= writePng(modeStrip(), dir + "/mode_strip.png");
  failed |= writePng(titleBox(), dir + "/title_box.png");
  return failed != 0 ? 1 : 0;
}
