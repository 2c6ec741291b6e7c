// What one full redraw of the main screen and one present cost; a frame at
// 60 Hz is 16.7 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/settings.h"
#include "platform/video.h"
#include "screen/graphics.h"

namespace {

// Measures the drawing of the main screen and its conversion to 32-bit pixels, first apart and
// then together. Each benchmark starts from this setup, which resets the state before it enters
// graphics mode and builds the font, labels and scroll strip outside the timed loop. Reading one
// pixel afterwards keeps the compiler from dropping the work.
void setUpScreen() {
  resetVideo();
  resetGraphics();
  resetFrameState();
  resetSystemSettings();
  enterGraphicsMode();
  installScreenFont();
  buildIconLabels(kWhite, kBlue);
  buildScrollStrip();
}

void BM_MainScreenRedraw(benchmark::State &state) {
  setUpScreen();
  for (auto _ : state) {
    drawMainScreen(kWhite, kBlue, 1);
    benchmark::DoNotOptimize(videoFramebuffer()[0]);
  }
}
BENCHMARK(BM_MainScreenRedraw)->Unit(benchmark::kMicrosecond);

void BM_PresentConversion(benchmark::State &state) {
  setUpScreen();
  // Drawn once before the loop, so that the timing covers the conversion alone, on a frame with
  // real content.
  drawMainScreen(kWhite, kBlue, 1);
  std::vector<uint32_t> pixels(kScreenWidth * kScreenHeight);
  for (auto _ : state) {
    videoFrameToRgb32(pixels.data());
    benchmark::DoNotOptimize(pixels[1000]);
  }
}
BENCHMARK(BM_PresentConversion)->Unit(benchmark::kMicrosecond);

void BM_RedrawPlusPresent(benchmark::State &state) {
  setUpScreen();
  std::vector<uint32_t> pixels(kScreenWidth * kScreenHeight);
  for (auto _ : state) {
    drawMainScreen(kWhite, kBlue, 1);
    videoFrameToRgb32(pixels.data());
    benchmark::DoNotOptimize(pixels[1000]);
  }
}
BENCHMARK(BM_RedrawPlusPresent)->Unit(benchmark::kMicrosecond);

}  // namespace
