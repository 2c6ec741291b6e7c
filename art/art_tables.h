// Tables built at compile time from the text-art files in art/ (see
// tools/artgen.cpp): the fonts and the pictures of the mode strip.
#pragma once
#include <cstdint>

// 8 x 14 glyphs, 14 bytes each, top row first, bit 7 leftmost.
extern const uint8_t kProgramFont[256 * 14];  // the program's own font (organizer set)
extern const uint8_t kRomFont8x14[256 * 14];  // the PC ROM font (code page 437 shapes)
// 8 x 8 glyphs for codes 0..127, top row first (the ROM table at F000:FA6E).
extern const uint8_t kRomFont8x8[128 * 8];

// The character each glyph shows, as a Unicode code point (0 when none), for
// decoding the screen into text.
extern const uint32_t kProgramFontUnicode[256];
extern const uint32_t kRomFont8x14Unicode[256];

// 1-bit pictures, rows from the bottom row upward, bit 7 of each byte leftmost.
struct MonoPicture {
  int width, height, bytesPerRow;
  const uint8_t *bits;
};
extern const MonoPicture kPictureTelephone;  // 32 x 26
extern const MonoPicture kPictureMemo;       // 32 x 29
extern const MonoPicture kPictureSchedule;   // 32 x 29
extern const MonoPicture kPictureCalendar;   // 40 x 25
extern const MonoPicture kPictureSecret;     // 40 x 20

// Colour picture: one colour number per pixel, rows from the bottom upward.
struct ColourPicture {
  int width, height;
  const uint8_t *pixels;
};
extern const ColourPicture kPictureEsc;  // 36 x 20: white (1) letters on grey (8)
