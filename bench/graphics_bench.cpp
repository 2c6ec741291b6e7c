// The drawing primitives at full-screen size: a whole redraw has to stay far
// under one frame (16 ms) so the screens feel as immediate as they did.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/video.h"
#include "screen/graphics.h"

namespace {

void startScreen() {
  resetVideo();
  resetGraphics();
  enterGraphicsMode();
  installScreenFont();
}

void BM_FillWholeScreen(benchmark::State &state) {
  startScreen();
  int colour = 0;
  for (auto _ : state) {
    drawBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour++ & 7, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_FillWholeScreen);

char screenLine[81];

void fillScreenLine() {
  for (int i = 0; i < 80; ++i) {
    screenLine[i] = static_cast<char>(' ' + (i * 7) % 95);
  }
  screenLine[80] = '\0';
}

// 25 x 80 cells drawn with a background (pixel text) ...
void BM_TextScreenDrawn(benchmark::State &state) {
  startScreen();
  fillScreenLine();
  for (auto _ : state) {
    for (int row = 0; row < 25; ++row) {
      printAt(0, row, screenLine, 1, 6);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 25 * 80);
}
BENCHMARK(BM_TextScreenDrawn);

// ... and on colour 0, through the BIOS character service.
void BM_TextScreenBios(benchmark::State &state) {
  startScreen();
  fillScreenLine();
  for (auto _ : state) {
    for (int row = 0; row < 25; ++row) {
      printAt(0, row, screenLine, 1, 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 25 * 80);
}
BENCHMARK(BM_TextScreenBios);

// The largest region there is: the inside of a frame round the screen, with
// the fill colour changing so every pass repaints every pixel.
void BM_FloodFillLargeRegion(benchmark::State &state) {
  startScreen();
  drawBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1, 0);
  const ScreenPoint bar[2] = {{100, 20}, {540, 330}};
  drawPolyline(2, bar, 1, 0, 0);
  int colour = 2;
  for (auto _ : state) {
    floodFill(320, 100, colour, 1);
    colour = colour == 2 ? 3 : 2;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_FloodFillLargeRegion);

void BM_FillDiscLarge(benchmark::State &state) {
  startScreen();
  int colour = 0;
  for (auto _ : state) {
    drawBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0, 1);
    fillDisc(320, 175, 200, 2 + (colour++ & 3));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillDiscLarge);

}  // namespace
