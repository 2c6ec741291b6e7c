/*
 * Resolves the 16 palette registers to packed RGB once, then turns each pixel's colour number into
 * its word by table lookup.
 */
#include "platform/video.h"

void videoFrameToRgb32(uint32_t *pixels) {
  uint32_t palette[16];
  for (int reg = 0; reg < 16; ++reg) {
    uint8_t r, g, b;
    egaValueToRgb(biosPaletteRegister(reg), &r, &g, &b);
    palette[reg] = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  }
  const uint8_t *frame = videoFramebuffer();
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    pixels[i] = palette[frame[i] & 0x0F];
  }
}
