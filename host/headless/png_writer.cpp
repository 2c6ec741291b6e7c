/*
 * Turns the framebuffer's colour numbers into RGB through the current palette registers and writes
 * them with libpng as an 8-bit picture, row by row. Once the file is open, each way out closes it
 * and frees the libpng structures.
 */
#include "host/headless/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/video.h"

int writeScreenPng(const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return -1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    // Serves both failures: libpng accepts null pointers here, so it does not matter whether only
    // the info structure is missing or both are.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return -1;
  }
  std::vector<uint8_t> rows(kScreenWidth * kScreenHeight * 3);
  const uint8_t *frame = videoFramebuffer();
  uint8_t rgb[16][3];
  for (int reg = 0; reg < 16; ++reg) {
    // The palette is looked up once for its 16 registers, not once for each pixel.
    egaValueToRgb(biosPaletteRegister(reg), &rgb[reg][0], &rgb[reg][1], &rgb[reg][2]);
  }
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    // The mask keeps the index inside the 16 entries of `rgb`.
    const uint8_t *colour = rgb[frame[i] & 0x0F];
    rows[i * 3] = colour[0];
    rows[i * 3 + 1] = colour[1];
    rows[i * 3 + 2] = colour[2];
  }
  // libpng reports an error in the calls below by jumping back to this point. `rows` is built
  // before it, so the return here still releases it.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return -1;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int row = 0; row < kScreenHeight; ++row) {
    png_write_row(png, &rows[row * kScreenWidth * 3]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so its result counts as part of the
  // write.
  return std::fclose(file) == 0 ? 0 : -1;
}
