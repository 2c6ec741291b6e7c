// The EGA and its BIOS as the program sees them: one picture of colour
// numbers, the palette registers and the graphics-mode character services.
// There is one visible page; the page number is only remembered.
#include "platform/video.h"

#include <cstring>

#include "art/art_tables.h"

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;
constexpr int kColumns = kScreenWidth / kCellWidth;   // 80
constexpr int kRows = kScreenHeight / kCellHeight;    // 25

// What a mode set puts back.
struct ModeRegisters {
  // The values the BIOS loads into the palette registers.
  uint8_t palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  const uint8_t *fontVector = kRomFont8x14;
  int page = 0;
};

struct VideoState {
  uint8_t framebuffer[kScreenWidth * kScreenHeight] = {};
  bool changed = false;
  int mode = kVideoModeText;  // a PC comes up in colour text mode
  ModeRegisters registers;
};

VideoState video;

}  // namespace

uint8_t *videoFramebuffer() { return video.framebuffer; }

void videoMarkChanged() { video.changed = true; }

bool videoTakeChanged() {
  bool changed = video.changed;
  video.changed = false;
  return changed;
}

int biosGetVideoMode() { return video.mode; }

void biosSetVideoMode(int mode) {
  // A mode set clears the picture and loads the BIOS palette and the ROM
  // 8 x 14 font into vector 43h, whatever the program had installed.
  video.registers = ModeRegisters{};
  std::memset(video.framebuffer, 0, sizeof video.framebuffer);
  video.mode = mode;
  video.changed = true;
}

void biosSetDisplayPage(int page) { video.registers.page = page; }

int biosDisplayPage() { return video.registers.page; }

void biosSetPaletteRegister(int reg, int value) {
  if (reg < 0 || reg > 15) {
    return;  // 10h would be the overscan register, which nothing here shows
  }
  video.registers.palette[reg] = static_cast<uint8_t>(value & 0x3F);
  video.changed = true;
}

int biosPaletteRegister(int reg) {
  if (reg < 0 || reg > 15) {
    return -1;
  }
  return video.registers.palette[reg];
}

void biosWriteCharAttr(int column, int row, uint8_t character, uint8_t attribute) {
  // The BIOS computes the cell's address from the cursor; a cell off the
  // screen would land in the next line or past the picture, so it is dropped.
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) {
    return;
  }
  const uint8_t colour = attribute & 0x0F;
  const bool exclusiveOr = (attribute & 0x80) != 0;
  const uint8_t *glyph = video.registers.fontVector ? video.registers.fontVector + character * kCellHeight : nullptr;
  for (int line = 0; line < kCellHeight; ++line) {
    uint8_t bits = glyph ? glyph[line] : 0;
    uint8_t *pixel = video.framebuffer + (row * kCellHeight + line) * kScreenWidth + column * kCellWidth;
    for (int bit = 0; bit < kCellWidth; ++bit) {
      const bool set = (bits & (0x80 >> bit)) != 0;
      if (exclusiveOr) {
        // XOR writes touch only the glyph's pixels; the cell keeps its picture.
        if (set) {
          pixel[bit] ^= colour;
        }
      } else {
        pixel[bit] = set ? colour : 0;
      }
    }
  }
  video.changed = true;
}

void biosClearWindow(int leftColumn, int topRow, int rightColumn, int bottomRow, uint8_t colour) {
  if (leftColumn < 0) {
    leftColumn = 0;
  }
  if (topRow < 0) {
    topRow = 0;
  }
  if (rightColumn >= kColumns) {
    rightColumn = kColumns - 1;
  }
  if (bottomRow >= kRows) {
    bottomRow = kRows - 1;
  }
  if (leftColumn > rightColumn || topRow > bottomRow) {
    return;
  }
  const int width = (rightColumn - leftColumn + 1) * kCellWidth;
  for (int line = topRow * kCellHeight; line < (bottomRow + 1) * kCellHeight; ++line) {
    std::memset(video.framebuffer + line * kScreenWidth + leftColumn * kCellWidth, colour & 0x0F, width);
  }
  video.changed = true;
}

int biosReadPixel(int x, int hardwareRow) {
  if (x < 0 || x >= kScreenWidth || hardwareRow < 0 || hardwareRow >= kScreenHeight) {
    return 0;
  }
  return video.framebuffer[hardwareRow * kScreenWidth + x];
}

void setGraphicsFontVector(const uint8_t *font) { video.registers.fontVector = font; }

const uint8_t *graphicsFontVector() { return video.registers.fontVector; }

const uint8_t *romFont8x14() { return kRomFont8x14; }

const uint8_t *romFont8x8() { return kRomFont8x8; }

void egaValueToRgb(int value, uint8_t *r, uint8_t *g, uint8_t *b) {
  // rgbRGB: the upper-case bits are the full-strength guns, the lower-case
  // bits add the third-strength ones.
  auto level = [value](int strong, int weak) {
    return static_cast<uint8_t>(((value >> strong) & 1) * 0xAA + ((value >> weak) & 1) * 0x55);
  };
  *r = level(2, 5);
  *g = level(1, 4);
  *b = level(0, 3);
}

void resetVideo() {
  std::memset(video.framebuffer, 0, sizeof video.framebuffer);
  video.changed = false;
  video.mode = kVideoModeText;
  video.registers = ModeRegisters{};
}
