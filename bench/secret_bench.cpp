// The secret area: the cost of a password check (Argon2id at its interactive
// limits) and of moving one item between two full-sized areas, where every
// move saves and loads each data set twice.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/vectors.h"
#include "platform/video.h"
#include "screen/graphics.h"
#include "secret/secret.h"
#include "store/items.h"
#include "store/itemtext.h"

namespace {

constexpr int kItemsPerArea = 7000;
constexpr uint8_t kKey = 0x5D;

void answerEsc(bool) {
  if (keyboardEmpty()) {
    keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
  }
}
const HostOps kEscHost = {answerEsc, nullptr, nullptr};

std::string directory() {
  static std::string path;
  if (path.empty()) {
    char pattern[] = "/tmp/pqd-secret-bench-XXXXXX";
    path = mkdtemp(pattern);
  }
  return path;
}

void setUp() {
  resetDos();
  resetVectors();
  resetVideo();
  resetGraphics();
  resetKeyboard();
  resetMessages();
  resetSystemSettings();
  resetItemStore();
  resetSecretState();
  if (frameState.pageCache == nullptr) {
    resetFrameState();
    allocateWorkAreas();
  }
  installCriticalErrorHandling();
  enterGraphicsMode();
  installScreenFont();
  hostInstall(&kEscHost);
  dosSetDataDirectory(directory().c_str());
}

// A data set of names in order, scrambled for the secret area.
void writeArea(const char *data, const char *mark, const char *prefix, bool secret) {
  std::vector<uint8_t> records;
  std::vector<uint8_t> marks(kMarkFileSize, 0);
  marks[0] = kItemsPerArea & 0xFF;
  marks[1] = kItemsPerArea >> 8;
  for (int k = 0; k <= kItemsPerArea; ++k) {
    uint8_t r[kItemSize];
    std::memset(r, 0, sizeof r);
    if (k < kItemsPerArea) {
      char text[32];
      const int n = std::snprintf(text, sizeof text, "%s%05d", prefix, k);
      std::memcpy(r, text, n);
      r[n] = kFieldSeparator;
      std::memcpy(r + n + 1, "0123456", 7);
      r[n + 8] = kTextEnd;
      marks[2 + 2 * k] = static_cast<uint8_t>((k + 1) & 0xFF);
      marks[3 + 2 * k] = static_cast<uint8_t>((k + 1) >> 8);
    } else {
      std::memset(r, kBlankByte, sizeof r);
      r[kItemSize - 1] = secret ? kKey : kBlankByte;
    }
    if (secret) {
      scrambleRecords(kKey, r, 1);
    }
    records.insert(records.end(), r, r + kItemSize);
  }
  std::ofstream(directory() + "/" + data, std::ios::binary)
      .write(reinterpret_cast<const char *>(records.data()), static_cast<std::streamsize>(records.size()));
  std::ofstream(directory() + "/" + mark, std::ios::binary)
      .write(reinterpret_cast<const char *>(marks.data()), static_cast<std::streamsize>(marks.size()));
}

const char *const kPaths[2][2] = {{"PQDTOOL.TEL", "PQDTOOL.TMK"}, {"PQD@SEC.TEL", "PQD@SEC.TMK"}};

int readCurrent(int position, int *mark) {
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
  setStoreKind(kStoreCards);
  setStorePaths(kPaths[secret][0], kPaths[secret][1]);
  initStore();
  if (loadStore() < 0) {
    closeStore();
    return -1;
  }
  return readIndexFile();
}
int closeArea() {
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
  std::filesystem::remove(directory() + "/PQD@SYS");
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

// One item to the secret area and back, 7000 items in each area.
void BM_MoveThereAndBack(benchmark::State &state) {
  setUp();
  writeArea(kPaths[0][0], kPaths[0][1], "OPEN", false);
  writeArea(kPaths[1][0], kPaths[1][1], "SECRET", true);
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
    if (there < 0 || moveItemToOtherArea(hooks, there) < 0) {
      state.SkipWithError("a move failed");
      break;
    }
  }
  closeArea();
  for (const auto &paths : kPaths) {
    std::filesystem::remove(directory() + "/" + paths[0]);
    std::filesystem::remove(directory() + "/" + paths[1]);
  }
}
BENCHMARK(BM_MoveThereAndBack)->Unit(benchmark::kMillisecond);

}  // namespace
