/*
 * Reads the 640 x 350 framebuffer back as UTF-8 text. Lines, whole screens and pixel-placed
 * strings are all built from decodeCellAt, which reduces an 8 x 14 cell to a one-bit pattern and
 * looks it up among the glyphs of the installed font. That lookup table is shared by all calls and
 * built on first use.
 */
#include "host/headless/screen_text.h"

#include <array>
#include <cstring>
#include <unordered_map>

#include "art/art_tables.h"
#include "platform/video.h"
#include "store/organizer_charset.h"

namespace {

using Glyph = std::array<uint8_t, 14>;

struct GlyphHash {
  size_t operator()(const Glyph &glyph) const {
    size_t hash = 1469598103934665603ull;
    for (uint8_t byte : glyph) {
      hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
  }
};

// The table is keyed to the font's address, so glyph bytes changed in place would not cause a
// rebuild.
struct FontIndex {
  const uint8_t *font = nullptr;
  std::unordered_map<Glyph, int, GlyphHash> codes;
};

FontIndex fontIndex;

const uint32_t *unicodeTableFor(const uint8_t *font) {
  return font == kProgramFont ? kProgramFontUnicode : kRomFont8x14Unicode;
}

// Rebuilt when another font is installed.  Where two codes share a glyph,
// printable ASCII wins, then the lower code.
const FontIndex &currentFontIndex() {
  const uint8_t *font = graphicsFontVector();
  if (fontIndex.font == font) {
    return fontIndex;
  }
  fontIndex.font = font;
  fontIndex.codes.clear();
  const uint32_t *unicode = unicodeTableFor(font);
  auto consider = [&](int code) {
    // A code with no Unicode value stays out, since a match could not be written as text.
    if (unicode[code] == 0) {
      return;
    }
    Glyph glyph;
    std::memcpy(glyph.data(), font + code * 14, 14);
    // emplace keeps an entry that is already there, so the order of the three loops below decides
    // which code a shared glyph gets.
    fontIndex.codes.emplace(glyph, code);
  };
  for (int code = 0x20; code < 0x7F; ++code) consider(code);
  for (int code = 0; code < 0x20; ++code) consider(code);
  for (int code = 0x7F; code < 256; ++code) consider(code);
  return fontIndex;
}

const char *const kUnknownCell = "\xC2\xB7";  // middle dot

}  // namespace

std::string decodeCellAt(int x, int bottomHardwareRow) {
  int topRow = bottomHardwareRow - 13;
  if (x < 0 || x + 8 > kScreenWidth || topRow < 0 || bottomHardwareRow >= kScreenHeight) {
    return kUnknownCell;
  }
  const uint8_t *frame = videoFramebuffer();
  // Framebuffer bytes are never negative, so -1 marks a colour not yet seen.
  int colours[2] = {-1, -1};
  for (int r = 0; r < 14; ++r) {
    for (int c = 0; c < 8; ++c) {
      int colour = frame[(topRow + r) * kScreenWidth + x + c];
      if (colour == colours[0] || colour == colours[1]) {
        continue;
      }
      if (colours[0] < 0) {
        colours[0] = colour;
      } else if (colours[1] < 0) {
        colours[1] = colour;
      } else {
        return kUnknownCell;
      }
    }
  }
  // One colour means a space without asking the font, so a completely filled cell reads as a space
  // too.
  if (colours[1] < 0) {
    return " ";
  }
  const FontIndex &index = currentFontIndex();
  // Either colour may be the ink. The colour of the top left pixel is tried first, then the other,
  // which lets inverse text match.
  for (int foreground : colours) {
    Glyph glyph{};
    for (int r = 0; r < 14; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (frame[(topRow + r) * kScreenWidth + x + c] == foreground) {
          // The leftmost pixel is the high bit: c = 0 sets 0x80, c = 7 sets 0x01.
          glyph[r] |= static_cast<uint8_t>(0x80 >> c);
        }
      }
    }
    auto found = index.codes.find(glyph);
    if (found != index.codes.end()) {
      std::string text;
      appendUtf8(&text, unicodeTableFor(index.font)[found->second]);
      return text;
    }
  }
  return kUnknownCell;
}

// Row 24 ends at hardware row 24 * 14 + 13 = 349, the last of the screen.
std::string decodeCell(int column, int row) { return decodeCellAt(column * 8, row * 14 + 13); }

std::string decodeTextAt(int x, int y, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // y counts up from the bottom of the screen, hardware rows count down from the top: y = 0 is
    // row 349.
    text += decodeCellAt(x + 8 * i, 349 - y);
  }
  return text;
}

std::string decodeScreenLine(int row) {
  std::string line;
  for (int column = 0; column < 80; ++column) {
    line += decodeCell(column, row);
  }
  return line;
}

std::string decodeScreen() {
  std::string screen;
  for (int row = 0; row < 25; ++row) {
    screen += decodeScreenLine(row);
    screen += '\n';
  }
  return screen;
}

// Bytes of the form 10xxxxxx continue a character and are not counted, so the two-byte middle dot
// counts as one.
int utf8Length(const std::string &text) {
  int count = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}
