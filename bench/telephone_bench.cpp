// The Telephone directory at its limit of 15000 items: a search walks every
// item, and a key press in the index moves the current item, repaints its
// rows (or the whole page) and shows the item in the data panel.  Both have
// to feel instant, far under a frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_fixture.h"
#include "cardmodes/card_driver.h"
#include "cardmodes/telephone.h"
#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"
#include "store/search.h"

namespace {

using namespace benchfixture;

constexpr int kItems = 15000;

// The data set written once in each order, byte by byte: NAME00000 .. in
// display order, every item with a number and an address; shuffled, record r
// holds display position (r * 7919) mod N, as a directory typed by hand.
std::string dataDirectory(bool shuffled) {
  static std::string directories[2];
  std::string &directory = directories[shuffled ? 1 : 0];
  if (!directory.empty()) {
    return directory;
  }
  char pattern[] = "/tmp/pqd-bench-XXXXXX";
  directory = mkdtemp(pattern);
  std::string data;
  std::string words(2 * kItems, '\0');
  for (int r = 0; r < kItems; ++r) {
    const int i = shuffled ? static_cast<int>((static_cast<long>(r) * 7919) % kItems) : r;
    char text[64];
    int length = std::snprintf(text, sizeof text, "NAME%05d\x8E%07d\x8E" "STREET %d", i, i * 7, i % 300);
    std::string record(text, length);
    record += '\xFF';
    record.resize(384, '\0');
    data += record;
    words[2 * i] = static_cast<char>((r + 1) & 0xFF);
    words[2 * i + 1] = static_cast<char>((r + 1) >> 8);
  }
  data += std::string(384, '\xFF');
  std::string mark(2, '\0');
  mark[0] = static_cast<char>(kItems & 0xFF);
  mark[1] = static_cast<char>(kItems >> 8);
  mark += words;
  mark.resize(30002, '\0');
  std::ofstream(directory + "/PQDTOOL.TEL", std::ios::binary) << data;
  std::ofstream(directory + "/PQDTOOL.TMK", std::ios::binary) << mark;
  return directory;
}

void openTelephoneStore(bool shuffled = false) {
  openScreenAndDataSet(dataDirectory(shuffled), kStoreCards, "PQDTOOL.TEL", "PQDTOOL.TMK", kItems);
}

void closeTelephoneStore() {
  closeStore();
  dosCloseAll();
}

// SEARCH for a NAME prefix that only the last items have, and RND.SEARCH for
// text that no item holds: both walk all 15000 items.
void BM_SearchOverAllItems(benchmark::State &state) {
  openTelephoneStore();
  const bool anywhere = state.range(0) == 1;
  const char *term = anywhere ? "NOWHERE" : "NAME1499";
  const int length = static_cast<int>(std::strlen(term));
  for (auto _ : state) {
    int found = startSearch(anywhere ? kSearchAnywhere : kSearchFieldStart, reinterpret_cast<const uint8_t *>(term),
                            length, kRuleName, frameState.listLines);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  closeTelephoneStore();
}
BENCHMARK(BM_SearchOverAllItems)->Arg(0)->Arg(1)->ArgNames({"anywhere"})->Unit(benchmark::kMillisecond);

// The driver's index view on the last pages of the items, the data panel
// open: Shift+Down (one line, the page scrolling at its last row) and
// Shift+PgDn (a new page), wrapping back before the end; in either order.
void BM_IndexKeyPress(benchmark::State &state) {
  openTelephoneStore(state.range(1) == 1);
  resetCardDriver();
  cardDriver.table = &telephoneMode;
  loadTelephoneLabels();
  drawCardFrame();
  const int scroll = state.range(0) == 1 ? 4 : 3;  // Shift+PgDn, Shift+Down
  const int start = kItems - 40 * frameState.listLines;
  auto restart = [&] {
    cardDriver.listView = kListIndex;
    cardDriver.top = start;
    cardDriver.current = 0;
    drawIndexPage();
    moveInIndex(3);  // the first line of the page current, the data panel open
  };
  restart();
  for (auto _ : state) {
    if (cardDriver.top + 2 * frameState.listLines >= kItems) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
    moveInIndex(scroll);
    benchmark::DoNotOptimize(videoFramebuffer()[0]);
  }
  closeTelephoneStore();
}
BENCHMARK(BM_IndexKeyPress)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"page", "shuffled"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
