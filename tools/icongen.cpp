// icongen DIR: draws the program's icon, the Telephone tile of the mode strip
// (the white pictogram on the strip's blue), into DIR/pqdtool-48.png,
// DIR/pqdtool-256.png and DIR/pqdtool.svg.
//
// The pictogram comes from the generated art tables, so the icon follows the
// art. Every screen pixel becomes a whole block of icon pixels: the screen's
// 640 x 350 filled a 4:3 monitor, so a block is three wide for four high
// (6 x 8 at 256), and the small icon takes rows of one and two pixels by
// turns. Nothing is interpolated, so the edges stay as sharp as on the screen.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art/art_tables.h"

namespace {

// The tile: the pictogram with four screen pixels of blue on either side and
// three above and below.
constexpr int kTileWidth = 40;
constexpr int kTileHeight = 32;
constexpr int kPadX = 4;
constexpr int kPadY = 3;

constexpr uint32_t kBlue = 0x0000AA;   // colour 4 of the working palette
constexpr uint32_t kWhite = 0xFFFFFF;  // colour 1

// 1 where the tile shows the pictogram, top row first.
bool pictogramAt(int x, int y) {
  const MonoPicture &picture = kPictureTelephone;
  int px = x - kPadX;
  int py = y - kPadY;
  if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) {
    return false;
  }
  const uint8_t *row = picture.bits + (picture.height - 1 - py) * picture.bytesPerRow;
  return (row[px / 8] & (0x80 >> (px % 8))) != 0;
}

// The first icon pixel of screen pixel N when each takes `scale` icon pixels
// on average (a fraction gives blocks of two sizes in turn).
int blockStart(int n, int numerator, int denominator) { return n * numerator / denominator; }

// The icon as RGBA, SIZE x SIZE, the tile centred on a transparent square.
// A screen pixel is `sx` icon pixels wide and `syNum / syDen` high.
std::vector<uint8_t> drawIcon(int size, int sx, int syNum, int syDen) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  int left = (size - kTileWidth * sx) / 2;
  int top = (size - blockStart(kTileHeight, syNum, syDen)) / 2;
  for (int ty = 0; ty < kTileHeight; ++ty) {
    for (int tx = 0; tx < kTileWidth; ++tx) {
      uint32_t colour = pictogramAt(tx, ty) ? kWhite : kBlue;
      for (int y = blockStart(ty, syNum, syDen); y < blockStart(ty + 1, syNum, syDen); ++y) {
        for (int x = tx * sx; x < (tx + 1) * sx; ++x) {
          uint8_t *pixel = &rgba[(static_cast<size_t>(top + y) * size + left + x) * 4];
          pixel[0] = static_cast<uint8_t>(colour >> 16);
          pixel[1] = static_cast<uint8_t>(colour >> 8);
          pixel[2] = static_cast<uint8_t>(colour);
          pixel[3] = 0xFF;
        }
      }
    }
  }
  return rgba;
}

bool writePng(const std::string &path, int size, const std::vector<uint8_t> &rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "icongen: %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}

// The 256 drawing as vectors: one rectangle per run of pictogram pixels in a
// row, so it stays as sharp at any size.
bool writeSvg(const std::string &path) {
  constexpr int kSx = 6, kSy = 8, kSize = 256;
  int left = (kSize - kTileWidth * kSx) / 2;
  std::string runs;
  for (int ty = 0; ty < kTileHeight; ++ty) {
    for (int tx = 0; tx < kTileWidth;) {
      if (!pictogramAt(tx, ty)) {
        ++tx;
        continue;
      }
      int start = tx;
      while (tx < kTileWidth && pictogramAt(tx, ty)) {
        ++tx;
      }
      runs += "M" + std::to_string(left + start * kSx) + " " + std::to_string(ty * kSy) + "h" +
              std::to_string((tx - start) * kSx) + "v" + std::to_string(kSy) + "h-" +
              std::to_string((tx - start) * kSx) + "z";
    }
  }
  std::FILE *file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  std::fprintf(file,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
               "shape-rendering=\"crispEdges\">\n"
               "<rect x=\"%d\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#%06X\"/>\n"
               "<path fill=\"#%06X\" d=\"%s\"/>\n"
               "</svg>\n",
               kSize, kSize, kSize, kSize, left, kTileWidth * kSx, kTileHeight * kSy, kBlue, kWhite, runs.c_str());
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: icongen DIR\n", stderr);
    return 2;
  }
  std::string dir = argv[1];
  bool ok = writePng(dir + "/pqdtool-48.png", 48, drawIcon(48, 1, 3, 2)) &&
            writePng(dir + "/pqdtool-256.png", 256, drawIcon(256, 6, 8, 1)) && writeSvg(dir + "/pqdtool.svg");
  return ok ? 0 : 1;
}
