// The Business card library at its limit: 15000 cards of a few hundred
// employers, one of them with 1000 cards.  A key press in the employer index
// walks the group head flags to the next employer and shows its first card;
// the employer count on the home view reads every flag; the multiple data
// item edit groups all cards and renames the big employer, moving its 1000
// cards to their new place.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench_fixture.h"
#include "cardmodes/business_card.h"
#include "cardmodes/card_driver.h"
#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "function/multi_edit.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"
#include "store/search.h"

namespace {

using namespace benchfixture;

constexpr int kCards = 15000;
constexpr int kEmployers = 300;  // besides the big one
constexpr int kBigGroup = 1000;

// Display order: EMP000 .. EMP299 with their cards, then BIGCORP's 1000 at
// the end; in the file the records are shuffled against that order so that
// nothing profits from file order.
std::string dataDirectory() {
  static std::string directory;
  if (!directory.empty()) {
    return directory;
  }
  char pattern[] = "/tmp/pqd-bench-cards-XXXXXX";
  directory = mkdtemp(pattern);
  std::string texts[kCards];
  const int small = kCards - kBigGroup;
  for (int i = 0; i < kCards; ++i) {
    char text[96];
    int length = 0;
    if (i < small) {
      length = std::snprintf(text, sizeof text, "EMP%03d\x8EN%05d\x8E%07d\x8ESALES", i * kEmployers / small, i, i * 7);
    } else {
      length = std::snprintf(text, sizeof text, "GIGACORP\x8EN%05d\x8E%07d\x8E" "ACCOUNTS", i, i * 3);
    }
    texts[i].assign(text, length);
  }
  // Record r holds display position (r * 7919) mod N, a permutation.
  std::string data;
  std::string words(2 * kCards, '\0');
  for (int r = 0; r < kCards; ++r) {
    const int position = static_cast<int>((static_cast<long>(r) * 7919) % kCards);
    std::string record = texts[position];
    record += '\xFF';
    record.resize(384, '\0');
    data += record;
    const bool head = position == 0 || texts[position].substr(0, texts[position].find('\x8E')) !=
                                           texts[position - 1].substr(0, texts[position - 1].find('\x8E'));
    const int word = (r + 1) | (head ? kGroupHeadBit : 0);
    words[2 * position] = static_cast<char>(word & 0xFF);
    words[2 * position + 1] = static_cast<char>(word >> 8);
  }
  data += std::string(384, '\xFF');
  std::string mark(2, '\0');
  mark[0] = static_cast<char>(kCards & 0xFF);
  mark[1] = static_cast<char>(kCards >> 8);
  mark += words;
  mark.resize(30002, '\0');
  std::ofstream(directory + "/PQDTOOL.BSI", std::ios::binary) << data;
  std::ofstream(directory + "/PQDTOOL.BMK", std::ios::binary) << mark;
  return directory;
}

void openCards() {
  openScreenAndDataSet(dataDirectory(), kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK", kCards);
  resetCardDriver();
  cardDriver.table = &businessCardMode;
  loadBusinessCardLabels();
  drawCardFrame();
}

void closeCards() {
  closeStore();
  dosCloseAll();
}

// Shift+Down in the employer index with its first card in the data panel:
// to the next employer (the window sliding at its last line) or, with
// Shift+PgDn, a new page of employers, starting over before the end.
void BM_EmployerIndexKeyPress(benchmark::State &state) {
  openCards();
  const int scroll = state.range(0) == 1 ? 4 : 3;
  auto restart = [&] {
    drawCardFrame();
    scrollFromHome(3);
    moveInIndex(3);
  };
  restart();
  int moves = 0;
  for (auto _ : state) {
    if (++moves >= (scroll == 4 ? kEmployers / 17 - 1 : kEmployers - 20)) {
      state.PauseTiming();
      restart();
      moves = 0;
      state.ResumeTiming();
    }
    moveInIndex(scroll);
    benchmark::DoNotOptimize(videoFramebuffer()[0]);
  }
  closeCards();
}
BENCHMARK(BM_EmployerIndexKeyPress)->Arg(0)->Arg(1)->ArgNames({"page"})->Unit(benchmark::kMicrosecond);

void BM_EmployerCount(benchmark::State &state) {
  openCards();
  for (auto _ : state) {
    benchmark::DoNotOptimize(countEmployers());
  }
  closeCards();
}
BENCHMARK(BM_EmployerCount)->Unit(benchmark::kMicrosecond);

// The big employer renamed to a name that sorts first, then back to the end:
// each iteration groups all 15000 cards and moves 1000 of them.
void BM_MultiEditOfAThousandCards(benchmark::State &state) {
  openCards();
  bool atEnd = true;
  for (auto _ : state) {
    buildValueGroups(0);
    const int group = atEnd ? valueGroupCount() - 1 : 0;
    const char *to = atEnd ? "AAACORP" : "GIGACORP";
    const MultiEditResult result =
        applyValueToGroup(0, group, reinterpret_cast<const uint8_t *>(to), static_cast<int>(std::strlen(to)));
    if (result.changed != kBigGroup) {
      state.SkipWithError("the group did not change as a whole");
      break;
    }
    atEnd = !atEnd;
  }
  // Leave the data set as it was written.
  if (!atEnd) {
    buildValueGroups(0);
    applyValueToGroup(0, 0, reinterpret_cast<const uint8_t *>("GIGACORP"), 8);
  }
  saveStore();
  closeCards();
}
BENCHMARK(BM_MultiEditOfAThousandCards)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
