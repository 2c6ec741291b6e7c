// Fuzzing the item store's loader: any pair of data file and mark file must
// load (or be refused with a message) without reading outside a buffer, and
// leave a store whose index names each record of a dense data file once.
// Then a pass over the items, an append (the Schedule's insert), a delete and
// a save run on it.
//
// Input: byte 0 chooses the kind (bits 0-1), the secret area (bit 2), a
// missing mark file (bit 3) and the function-key bar (bit 4); bytes 1-2 are
// the length of the mark file (little-endian); the mark file follows, then
// the data file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/vectors.h"
#include "platform/video.h"
#include "schedule/schedule_items.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"
#include "store/itemtext.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

std::string directory;

// Every message box waits for Esc: the host gives it at once.
void answerEsc(bool) {
  if (keyboardEmpty()) {
    keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
  }
}
const HostOps kEscHost = {answerEsc, nullptr, nullptr};

void writeFile(const char *name, const uint8_t *bytes, size_t size) {
  fuzzfiles::writeFile(directory, name, bytes, size);
}

void setUpOnce() {
  directory = fuzzfiles::makeDirectory("/tmp/pqd-fuzz-store-XXXXXX");
  resetVectors();
  resetVideo();
  resetGraphics();
  resetFrameState();
  installCriticalErrorHandling();
  enterGraphicsMode();
  installScreenFont();
  if (allocateWorkAreas() != 0) {
    std::abort();
  }
  hostInstall(&kEscHost);
}

using fuzzfiles::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (directory.empty()) {
    setUpOnce();
  }
  if (size < 3) {
    return 0;
  }
  uint8_t flags = data[0];
  size_t markSize = data[1] | (data[2] << 8);
  data += 3;
  size -= 3;
  if (markSize > size) {
    markSize = size;
  }
  static const int kKinds[] = {kStoreCards, kStoreBusinessCards, kStoreSchedule, kStoreCards};
  int kind = kKinds[flags & 3];
  bool secret = (flags & 4) != 0;
  bool noMark = (flags & 8) != 0;

  resetDos();
  dosSetDataDirectory(directory.c_str());
  resetKeyboard();
  resetInput();
  resetMessages();
  resetSystemSettings();
  systemSettings.functionKeyDisplay = static_cast<int16_t>((flags & 16) != 0 ? 0 : 1);
  resetItemStore();
  unlink((directory + "/FUZZ.MRK").c_str());
  writeFile("FUZZ.DAT", data + markSize, size - markSize);
  if (!noMark) {
    writeFile("FUZZ.MRK", data, markSize);
  }

  setStoreKind(kind);
  setSecretSwitch(secret ? 1 : 0);
  setScrambleKey(0x5D);
  setStorePaths("FUZZ.DAT", "FUZZ.MRK");
  initStore();
  if (loadStore() >= 0 && (kind == kStoreSchedule ? readScheduleIndexFile() : readIndexFile()) == 0) {
    int count = itemStore.itemCount;
    check(count >= 0 && count <= itemStore.itemLimit);
    static uint8_t seen[kCardItemLimit + 1];
    std::memset(seen, 0, sizeof seen);
    for (int p = 0; p < count; ++p) {
      int number = recordNumber(p);
      check(number >= 1 && number <= count && seen[number] == 0);
      seen[number] = 1;
      const uint8_t *record = itemAddress(number - 1);
      int offset = 0;
      for (int k = 0; k < 16; ++k) {
        int span = fieldSpan(record, offset);
        if (span == 0) {
          break;
        }
        offset += span;
      }
      check(offset <= kItemSize && textLength(record, 0) <= kItemSize);
    }
    for (int r = 0; r < count; ++r) {
      check(readItemsSequential(r) != nullptr);
    }
    if (kind != kStoreSchedule) {
      ItemBuffer item = {};
      static const char kText[] = "FUZZ\x8E" "123";
      std::memcpy(item.text, kText, sizeof kText - 1);
      item.text[sizeof kText - 1] = kTextEnd;
      int position = appendItem(&item, 1, kCardItemLimit);
      if (position >= 0) {
        check(itemStore.itemCount == count + 1);
        check(deleteItem(position) == 0);
      }
    } else {
      // Every key kept names a date that exists; an item stored among them
      // lands in order and goes again.
      for (int p = 0; p < count; ++p) {
        check(scheduleKeySound(scheduleKeyAt(p)));
      }
      ItemBuffer item = {};
      static const char kText[] = "FUZZ";
      std::memcpy(item.text, kText, sizeof kText - 1);
      item.text[sizeof kText - 1] = kTextEnd;
      LineLengths lines = {};
      ScheduleItem values;
      values.date = Date{1995, 5, 1};
      values.times.startHour = 9;
      values.times.startMinute = 0;
      values.alarmSwitch = 1;
      values.alarmHour = 8;
      values.alarmMinute = 45;
      int position = -1;
      if (insertScheduleItem(&item, &lines, values, &position) == 0) {
        check(itemStore.itemCount == count + 1 && recordNumber(position) == count + 1);
        check(findAlarmClash(values.date, 8, 45, position) < 0);
        check(deleteScheduleItem(position) == 0);
      }
      if (itemStore.itemCount > 0) {
        check(deleteScheduleItem(itemStore.itemCount - 1) == 0);
      }
    }
    saveStore();
  }
  closeStore();
  return 0;
}
