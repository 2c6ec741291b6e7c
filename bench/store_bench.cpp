// The item store at full capacity (15000 items) on a real directory, with
// every record written through and the mark file brought up to date after
// each operation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "store/items.h"
#include "store/itemtext.h"

namespace {

using namespace benchfixture;

// Times four store operations: building the store by appends, looking up an insert position,
// reading every record and deleting the unmarked half. Each benchmark calls setUp first and works
// through the one global store on one shared scratch directory. The append run starts from removed
// files, while the others have writeFullDataSet lay the files down before openStore reads them.
constexpr int kItems = kCardItemLimit;

const std::string &directory() {
  static const std::string path = makeScratchDirectory("/tmp/pqd-store-bench-XXXXXX");
  return path;
}

void setUp() {
  resetLowerFloors();
  startHeadless(directory());
}

void removeDataSet() { removeFiles(directory(), {"PQDTOOL.TEL", "PQDTOOL.TMK"}); }

int openStore() { return loadDataSet(kStoreCards, "PQDTOOL.TEL", "PQDTOOL.TMK"); }

// Zero padding makes text order equal number order, so ascending i is already the name order that
// the index needs.
std::string name(int i) {
  char text[40];
  std::snprintf(text, sizeof text, "NAME %05d\x8E%07d\x8E" "SOME STREET %d", i, i * 7, i % 100);
  return text;
}

// The text must be shorter than the item by at least the end mark; the bytes after the mark stay
// zero.
ItemBuffer buffer(const std::string &text) {
  ItemBuffer item = {};
  std::memcpy(item.text, text.data(), text.size());
  item.text[text.size()] = kTextEnd;
  return item;
}

// A full data set written straight to the files: records in random order,
// the index in name order, every second item marked.
void writeFullDataSet() {
  // slotOf[i] is the record slot of the i-th name; the fixed seed repeats the same layout on each
  // run.
  std::vector<int> slotOf(kItems);
  std::iota(slotOf.begin(), slotOf.end(), 0);
  std::mt19937 random(3);
  std::shuffle(slotOf.begin(), slotOf.end(), random);
  std::vector<uint8_t> data(static_cast<size_t>(kItems + 1) * kItemSize, 0);
  std::vector<uint8_t> mark(kMarkFileSize, 0);
  putWord(mark, 0, kItems);
  for (int i = 0; i < kItems; ++i) {
    ItemBuffer item = buffer(name(i));
    std::memcpy(data.data() + static_cast<size_t>(slotOf[i]) * kItemSize, item.text, kItemSize);
    // Index entries are one-based record numbers: if slotOf[2] is 7, the word at byte 6 holds 8
    // with the mark bit set, as 2 is even.
    putWord(mark, 2 + 2 * i, (slotOf[i] + 1) | (i % 2 == 0 ? kMarkBit : 0));
  }
  std::memset(data.data() + static_cast<size_t>(kItems) * kItemSize, 0xFF, kItemSize);
  writeBytes(directory() + "/PQDTOOL.TEL", data);
  writeBytes(directory() + "/PQDTOOL.TMK", mark);
}

void BM_Append15000InRandomOrder(benchmark::State &state) {
  setUp();
  std::vector<ItemBuffer> items;
  for (int i = 0; i < kItems; ++i) {
    items.push_back(buffer(name(i)));
  }
  std::mt19937 random(1);
  std::shuffle(items.begin(), items.end(), random);
  for (auto _ : state) {
    // Only emptying and reopening are left out of the time; the final save and close are counted.
    state.PauseTiming();
    removeDataSet();
    openStore();
    state.ResumeTiming();
    for (const ItemBuffer &item : items) {
      if (appendItem(&item, 0, kCardItemLimit) < 0) {
        state.SkipWithError("append failed");
        break;
      }
    }
    saveStore();
    closeStore();
  }
  // The inverted rate is time per append: an iteration of 3 s gives 5000 appends a second, shown
  // as 0.0002 s.
  state.counters["per_append"] =
      benchmark::Counter(static_cast<double>(kItems), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_Append15000InRandomOrder)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FindInsertPositionAt15000(benchmark::State &state) {
  setUp();
  writeFullDataSet();
  openStore();
  std::vector<ItemBuffer> probes;
  std::mt19937 random(2);
  for (int i = 0; i < 1024; ++i) {
    // Stored texts end in a digit, so the added X keeps a probe from equalling any item.
    probes.push_back(buffer(name(static_cast<int>(random() % kItems)) + "X"));
  }
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(findInsertPosition(probes[next++ % probes.size()].text));
  }
  closeStore();
}
BENCHMARK(BM_FindInsertPositionAt15000)->Unit(benchmark::kMicrosecond);

void BM_SequentialPassOver15000(benchmark::State &state) {
  setUp();
  writeFullDataSet();
  openStore();
  for (auto _ : state) {
    int total = 0;
    for (int r = 0; r < kItems; ++r) {
      total += textLength(readItemsSequential(r), 0);
    }
    benchmark::DoNotOptimize(total);
  }
  closeStore();
}
BENCHMARK(BM_SequentialPassOver15000)->Unit(benchmark::kMillisecond);

void BM_DeleteUnmarkedAt15000(benchmark::State &state) {
  setUp();
  for (auto _ : state) {
    state.PauseTiming();
    // Deleting uses up the data set, so each iteration needs a fresh one.
    writeFullDataSet();
    openStore();
    state.ResumeTiming();
    if (deleteUnmarkedItems() != 0 || itemStore.itemCount != kItems / 2) {
      state.SkipWithError("delete failed");
    }
    state.PauseTiming();
    closeStore();
    // The library expects a running timer when an iteration ends.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteUnmarkedAt15000)->Unit(benchmark::kMillisecond);

}  // namespace
