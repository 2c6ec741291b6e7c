// The secret area: the cost of a password check (Argon2id at its interactive
// limits) and of moving one item between two full-sized areas, where every
// move saves and loads each data set twice.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "secret/secret.h"
#include "store/items.h"
#include "store/itemtext.h"

namespace {

using namespace benchfixture;

// Measures matchPassword against a freshly written record, and a round trip of one item between an
// open and a secret data set. writeArea generates both sets as files, and the small functions
// below become the hooks through which moveItemToOtherArea reads, stores, deletes and changes
// areas. The area in use follows itemStore.secretSwitch, so the switch must be set before openArea
// is called.
constexpr int kItemsPerArea = 7000;
constexpr uint8_t kKey = 0x5D;

const std::string &directory() {
  static const std::string path = makeScratchDirectory("/tmp/pqd-secret-bench-XXXXXX");
  return path;
}

void setUp() {
  resetLowerFloors();
  resetSecretState();
  startHeadless(directory());
}

// A data set of names in order, scrambled for the secret area.
void writeArea(const char *data, const char *mark, const char *prefix, bool secret) {
  std::vector<uint8_t> records;
  std::vector<uint8_t> marks(kMarkFileSize, 0);
  putWord(marks, 0, kItemsPerArea);
  // Runs one step past the last item, because the data file closes with an end record that has no
  // word in the mark file.
  for (int k = 0; k <= kItemsPerArea; ++k) {
    uint8_t r[kItemSize];
    std::memset(r, 0, sizeof r);
    if (k < kItemsPerArea) {
      char text[32];
      const int n = std::snprintf(text, sizeof text, "%s%05d", prefix, k);
      std::memcpy(r, text, n);
      r[n] = kFieldSeparator;
      std::memcpy(r + n + 1, "0123456", 7);
      // For "OPEN00000" n is 9: the separator stands at 9, the seven digits at 10 to 16 and the
      // end mark at 17.
      r[n + 8] = kTextEnd;
      // Record numbers count from 1, after the leading item count: item 0 puts the value 1 at
      // bytes 2 and 3.
      putWord(marks, 2 + 2 * k, k + 1);
    } else {
      std::memset(r, kBlankByte, sizeof r);
      // The key goes in before the record passes through scrambleRecords below.
      r[kItemSize - 1] = secret ? kKey : kBlankByte;
    }
    if (secret) {
      scrambleRecords(kKey, r, 1);
    }
    records.insert(records.end(), r, r + kItemSize);
  }
  writeBytes(directory() + "/" + data, records);
  writeBytes(directory() + "/" + mark, marks);
}

const char *const kPaths[2][2] = {{"PQDTOOL.TEL", "PQDTOOL.TMK"}, {"PQD@SEC.TEL", "PQD@SEC.TMK"}};

int readCurrent(int position, int *mark) {
  // Cleared first, so that nothing of the item read before is left in the buffer.
  std::memset(&itemText.itemBuffer, 0, sizeof itemText.itemBuffer);
  if (readItem(itemText.itemBuffer.text, recordNumber(position) - 1, kItemSize) != 0) {
    return -1;
  }
  *mark = markFlag(position);
  return 0;
}
int storeNew(int mark) { return appendItem(&itemText.itemBuffer, mark, kCardItemLimit); }
int openArea() {
  const int secret = itemStore.secretSwitch != 0 ? 1 : 0;
  if (loadDataSet(kStoreCards, kPaths[secret][0], kPaths[secret][1]) < 0) {
    closeStore();
    return -1;
  }
  return readIndexFile();
}
int closeArea() {
  // The result is kept across closeStore, so the store is closed even when saving failed and the
  // caller still learns of it.
  const int saved = saveStore();
  closeStore();
  return saved;
}

void BM_PasswordCheck(benchmark::State &state) {
  setUp();
  const uint8_t password[] = "correct horse battery staple";
  secretState.scrambleKey = kKey;
  writePasswordRecord(password, sizeof password - 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(matchPassword(password, sizeof password - 1));
  }
  removeFiles(directory(), {"PQD@SYS"});
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

// One item to the secret area and back, 7000 items in each area.
void BM_MoveThereAndBack(benchmark::State &state) {
  setUp();
  writeArea(kPaths[0][0], kPaths[0][1], "OPEN", false);
  writeArea(kPaths[1][0], kPaths[1][1], "SECRET", true);
  // Must be the key writeArea scrambled the secret records with.
  setScrambleKey(kKey);
  AreaMoveHooks hooks;
  hooks.readCurrent = readCurrent;
  hooks.storeNew = storeNew;
  hooks.removeAt = deleteItem;
  hooks.openArea = openArea;
  hooks.closeArea = closeArea;
  setSecretSwitch(0);
  if (openArea() != 0 || itemStore.itemCount != kItemsPerArea) {
    state.SkipWithError("the open area did not load");
    return;
  }
  for (auto _ : state) {
    const int there = moveItemToOtherArea(hooks, 0);
    // The second move starts from the position the first one returned, so after a successful pass
    // both areas hold 7000 items again.
    if (there < 0 || moveItemToOtherArea(hooks, there) < 0) {
      state.SkipWithError("a move failed");
      break;
    }
  }
  // Saves and closes before the files are removed; the other way round, the save would come after
  // the cleanup.
  closeArea();
  for (const auto &paths : kPaths) {
    removeFiles(directory(), {paths[0], paths[1]});
  }
}
BENCHMARK(BM_MoveThereAndBack)->Unit(benchmark::kMillisecond);

}  // namespace
