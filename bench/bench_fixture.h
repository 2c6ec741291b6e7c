// What the benchmarks share: a scratch data directory of their own, the
// program's lower floors brought up headless as pqdtool brings itself up,
// and data files written byte for byte.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/vectors.h"
#include "platform/video.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"
#include "store/itemtext.h"

namespace benchfixture {

// A directory made once from a mkdtemp pattern; the caller keeps it in a
// static so that every benchmark of a file works in the same one.
inline std::string makeScratchDirectory(const char *pattern) {
  std::string name = pattern;
  return mkdtemp(name.data());
}

// Any question the program puts is answered with Esc, so no benchmark
// waits for a key.
inline void answerEsc(bool) {
  if (keyboardEmpty()) {
    keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
  }
}
inline const HostOps kEscHost = {answerEsc, nullptr, nullptr};

// The lower floors as a fresh program has them.  A benchmark resets its own
// subsystem after this and before startHeadless.
inline void resetLowerFloors() {
  resetDos();
  resetVectors();
  resetVideo();
  resetGraphics();
  resetKeyboard();
  resetMessages();
  resetSystemSettings();
  resetItemStore();
}

// The work areas are made once and kept: every benchmark of the run shares
// the program's one set, as pqdtool does.
inline void startHeadless(const std::string &dataDirectory) {
  if (frameState.pageCache == nullptr) {
    resetFrameState();
    allocateWorkAreas();
  }
  installCriticalErrorHandling();
  enterGraphicsMode();
  installScreenFont();
  hostInstall(&kEscHost);
  dosSetDataDirectory(dataDirectory.c_str());
}

// A card mode's data set brought up with the screen around it, as a mode
// starts: the benchmark stops at once when the set does not load whole,
// since every figure after that would be of something else.
inline void openScreenAndDataSet(const std::string &dataDirectory, int storeKind, const char *dataFile,
                                 const char *markFile, int expectedItems) {
  resetDos();
  resetFrameState();
  resetSystemSettings();
  resetItemStore();
  resetItemText();
  resetMessages();
  resetVideo();
  resetGraphics();
  resetInput();
  resetEditor();
  dosSetDataDirectory(dataDirectory.c_str());
  installCriticalErrorHandling();
  enterGraphicsMode();
  installScreenFont();
  buildScrollStrip();
  setScreenGeometry();
  allocateWorkAreas();
  setStoreKind(storeKind);
  setStorePaths(dataFile, markFile);
  initStore();
  if (loadStore() < 0 || itemStore.itemCount != expectedItems) {
    std::fprintf(stderr, "the benchmark's data set did not load\n");
    std::abort();
  }
}

inline int loadDataSet(int storeKind, const char *dataFile, const char *markFile) {
  setStoreKind(storeKind);
  setStorePaths(dataFile, markFile);
  initStore();
  return loadStore();
}

inline void removeFiles(const std::string &directory, std::initializer_list<const char *> names) {
  for (const char *name : names) {
    std::filesystem::remove(directory + "/" + name);
  }
}

inline void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A little-endian word of the mark file.
inline void putWord(std::vector<uint8_t> &bytes, size_t at, int value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace benchfixture
