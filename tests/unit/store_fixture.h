// What the item store tests share: a clean program state on a temporary data
// directory, a host that answers every message box with Esc and counts the
// boxes, and builders for the bytes of data files and mark files, written
// here from the file layout and not by the code under test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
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
#include "screen/input.h"
#include "store/file_names.h"
#include "store/items.h"
#include "store/itemtext.h"

namespace storetest {

using Bytes = std::vector<uint8_t>;

// '|' stands for the field separator and '~' for the line break, so that
// test texts stay readable.
inline std::string text(const std::string &readable) {
  std::string out = readable;
  for (char &c : out) {
    if (c == '|') {
      c = static_cast<char>(0x8E);
    } else if (c == '~') {
      c = static_cast<char>(0x8F);
    }
  }
  return out;
}

// A stored item: the text, one text end byte, zeros.
inline Bytes record(const std::string &readable) {
  std::string t = text(readable);
  Bytes r(384, 0);
  std::memcpy(r.data(), t.data(), t.size() < 384 ? t.size() : 384);
  if (t.size() < 384) {
    r[t.size()] = 0xFF;
  }
  return r;
}

inline Bytes endRecord(uint8_t last = 0xFF) {
  Bytes r(384, 0xFF);
  r[383] = last;
  return r;
}

// The secret area's transform, written out from the file layout.
inline Bytes scrambled(Bytes r, uint8_t key) {
  for (size_t base = 0; base + 384 <= r.size(); base += 384) {
    for (int i = 0; i < 383; ++i) {
      r[base + i] = static_cast<uint8_t>(((r[base + i] + r[base + i + 1]) & 0xFF) ^ key);
    }
  }
  return r;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

inline Bytes records(const std::vector<std::string> &texts) {
  Bytes out;
  for (const std::string &t : texts) {
    Bytes r = record(t);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// A mark file: the count, the words, zeros up to `size`.
inline Bytes markFile(const std::vector<uint16_t> &words, size_t size = 30002, int count = -1) {
  Bytes out(size, 0);
  int n = count >= 0 ? count : static_cast<int>(words.size());
  if (size >= 2) {
    out[0] = static_cast<uint8_t>(n & 0xFF);
    out[1] = static_cast<uint8_t>((n >> 8) & 0xFF);
  }
  for (size_t i = 0; i < words.size() && 3 + 2 * i < size; ++i) {
    out[2 + 2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    out[3 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
  }
  return out;
}

// A mark file whose front was rewritten: the bytes behind the new front are
// what the old file held there.
inline Bytes rewritten(const Bytes &old, const Bytes &fresh, size_t frontBytes) {
  Bytes out = old;
  std::copy(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(frontBytes), out.begin());
  return out;
}

struct Key {
  uint8_t year, month, day;
  uint16_t recordNumber;
};
inline Bytes scheduleMark(const std::vector<Key> &keys, int count = -1) {
  Bytes out(30002, 0);
  int n = count >= 0 ? count : static_cast<int>(keys.size());
  out[0] = static_cast<uint8_t>(n & 0xFF);
  out[1] = static_cast<uint8_t>((n >> 8) & 0xFF);
  for (size_t i = 0; i < keys.size(); ++i) {
    uint8_t *k = out.data() + 2 + 12 * i;
    k[0] = keys[i].year;
    k[1] = keys[i].month;
    k[2] = keys[i].day;
    for (int b = 3; b <= 8; ++b) {
      k[b] = 0xFF;
    }
    k[9] = 0;
    k[10] = static_cast<uint8_t>(keys[i].recordNumber & 0xFF);
    k[11] = static_cast<uint8_t>(keys[i].recordNumber >> 8);
  }
  return out;
}

constexpr uint16_t kMark = 0x8000;
constexpr uint16_t kHead = 0x4000;

// The exit of the program, caught.
struct ProgramEnded {
  int code;
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pqd-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    resetDos();
    resetVectors();
    resetVideo();
    resetKeyboard();
    resetInput();
    resetGraphics();
    resetFrameState();
    resetSystemSettings();
    resetMessages();
    resetItemStore();
    resetItemText();
    // A FILE CHANGE of an earlier test must not leave the store on its name.
    resetDataSetNames();
    dosSetDataDirectory(root.c_str());
    installCriticalErrorHandling();
    enterGraphicsMode();
    installScreenFont();
    ASSERT_EQ(allocateWorkAreas(), 0);
    boxes = 0;
    hostInstall(&kEscHost);
    hostSetExitHook(throwOnExit);
  }

  void TearDown() override {
    hostInstall(nullptr);
    hostSetExitHook(nullptr);
    dosClearFaults();
    dosCloseAll();
    resetDos();
    resetFrameState();
    std::filesystem::remove_all(root);
  }

  static void answerEsc(bool) {
    if (keyboardEmpty()) {
      keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
      ++boxes;
    }
  }
  static void throwOnExit(int code) { throw ProgramEnded{code}; }
  static constexpr HostOps kEscHost = {answerEsc, nullptr, nullptr};

  // Message boxes shown since the last call.
  int takeBoxes() {
    int shown = boxes;
    boxes = 0;
    return shown;
  }

  void put(const std::string &name, const Bytes &bytes) {
    std::ofstream out(root / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes get(const std::string &name) {
    std::ifstream in(root / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string &name) { return std::filesystem::exists(root / name); }

  // A data set of the mode: kind, paths, initStore, loadStore.
  int open(int kind = kStoreCards, const char *data = "PQDTOOL.TEL", const char *mark = "PQDTOOL.TMK") {
    setStoreKind(kind);
    EXPECT_EQ(setStorePaths(data, mark), 0);
    initStore();
    int result = loadStore();
    if (result >= 0) {
      EXPECT_EQ(kind == kStoreSchedule ? readScheduleIndexFile() : readIndexFile(), 0);
    }
    return result;
  }

  static ItemBuffer buffer(const std::string &readable) {
    ItemBuffer b{};
    Bytes r = record(readable);
    std::memcpy(b.text, r.data(), 384);
    return b;
  }

  int append(const std::string &readable, int mark = 0) {
    ItemBuffer b = buffer(readable);
    return appendItem(&b, mark, kCardItemLimit);
  }

  // The texts of the items in display order, read through the cache.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (int p = 0; p < itemStore.itemCount; ++p) {
      uint8_t copy[384];
      readItem(copy, recordNumber(p) - 1, 384);
      int n = textLength(copy, 0);
      std::string t(reinterpret_cast<char *>(copy), n);
      for (char &c : t) {
        if (static_cast<uint8_t>(c) == 0x8E) {
          c = '|';
        } else if (static_cast<uint8_t>(c) == 0x8F) {
          c = '~';
        }
      }
      out.push_back(t);
    }
    return out;
  }

  std::vector<uint16_t> words() {
    std::vector<uint16_t> out;
    for (int p = 0; p < itemStore.itemCount; ++p) {
      out.push_back(indexWord(p));
    }
    return out;
  }

  std::filesystem::path root;
  static inline int boxes = 0;
};

}  // namespace storetest
