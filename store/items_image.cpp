// The data file's records held in memory as plain text, read once when the
// pair is loaded and kept equal to the disk by every record write that goes
// through.  A search walks them without a system call, whatever order the
// records lie in, and the cache builds its pages from them.  Each record is
// kept up to its last byte that is not zero (an item is its text, the text
// end and zeros), so a full directory of short items takes a small part of
// the 5.76 MB file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/critical.h"
#include "store/report.h"
#include "platform/dos.h"
#include "store/items_internal.h"

namespace {

// Record numbers have 14 bits: nothing beyond them is ever addressed.
constexpr int kImageSlots = 0x4000;
// Whole records in one read: the largest multiple of 384 a DOS read takes.
constexpr int kRecordsPerRead = 65535 / kItemSize;
// Rewritten records leave their old bytes behind; the arena is packed again
// when they outweigh what is in use.
constexpr size_t kPackSlack = 64 * 1024;

struct RecordImage {
  std::vector<uint8_t> arena;
  uint32_t offset[kImageSlots];
  uint16_t length[kImageSlots];
  uint16_t textEnd[kImageSlots];
  uint8_t held[kImageSlots];
  size_t unused = 0;  // arena bytes no record uses any more
};
RecordImage image;

int keptLength(const uint8_t *plain) {
  int length = kItemSize;
  while (length > 0 && plain[length - 1] == 0) {
    --length;
  }
  return length;
}

void pack() {
  std::vector<uint8_t> packed;
  packed.reserve(image.arena.size() - image.unused);
  for (int r = 0; r < kImageSlots; ++r) {
    if (image.held[r] != 0) {
      const uint32_t at = static_cast<uint32_t>(packed.size());
      packed.insert(packed.end(), image.arena.begin() + image.offset[r],
                    image.arena.begin() + image.offset[r] + image.length[r]);
      image.offset[r] = at;
    }
  }
  image.arena.swap(packed);
  image.unused = 0;
}

}  // namespace

void storeImageClear() {
  std::memset(image.held, 0, sizeof image.held);
  image.arena.clear();
  image.unused = 0;
}

void storeImageKeep(int recordIndex, const uint8_t *plain) {
  if (recordIndex < 0 || recordIndex >= kImageSlots) {
    return;
  }
  const int length = keptLength(plain);
  const bool held = image.held[recordIndex] != 0;
  if (held && length <= image.length[recordIndex]) {
    if (length > 0) {
      std::memcpy(image.arena.data() + image.offset[recordIndex], plain, length);
    }
    image.unused += image.length[recordIndex] - length;
  } else {
    if (held) {
      image.unused += image.length[recordIndex];
    }
    image.offset[recordIndex] = static_cast<uint32_t>(image.arena.size());
    image.arena.insert(image.arena.end(), plain, plain + length);
  }
  image.length[recordIndex] = static_cast<uint16_t>(length);
  image.textEnd[recordIndex] = static_cast<uint16_t>(textLength(plain, 0));
  image.held[recordIndex] = 1;
  if (image.unused > kPackSlack && image.unused > image.arena.size() / 2) {
    pack();
  }
}

void storeImageForget(int recordIndex) {
  if (recordIndex >= 0 && recordIndex < kImageSlots && image.held[recordIndex] != 0) {
    image.held[recordIndex] = 0;
    image.unused += image.length[recordIndex];
  }
}

bool storeImageHolds(int first, int count) {
  if (first < 0 || first + count > kImageSlots) {
    return false;
  }
  for (int r = first; r < first + count; ++r) {
    if (image.held[r] == 0) {
      return false;
    }
  }
  return true;
}

void storeImageCopy(int recordIndex, uint8_t *plain) {
  const int length = image.length[recordIndex];
  if (length > 0) {
    std::memcpy(plain, image.arena.data() + image.offset[recordIndex], length);
  }
  std::memset(plain + length, 0, kItemSize - length);
}

int storeImageLoad() {
  storeImageClear();
  uint32_t size = 0;
  criticalErrorCode = -1;
  if (storeCheck(dosSeek(itemStore.dataHandle, 0, kDosSeekEnd, &size), kDiskRead) != 0) {
    return -1;
  }
  const int records = static_cast<int>(std::min<uint32_t>(
      size / kItemSize, static_cast<uint32_t>(std::min(kImageSlots, itemStore.itemLimit + kSpareSlots + 1))));
  static uint8_t block[kRecordsPerRead * kItemSize];
  for (int first = 0; first < records; first += kRecordsPerRead) {
    const int n = std::min(kRecordsPerRead, records - first);
    int got = 0;
    if (storeReadAt(itemStore.dataHandle, static_cast<uint32_t>(first) * kItemSize, block, n * kItemSize, &got) !=
        0) {
      storeImageClear();
      return -1;
    }
    const int whole = got / kItemSize;
    if (itemStore.secretSwitch != 0) {
      unscrambleRecords(itemStore.scrambleKey, block, whole);
    }
    for (int k = 0; k < whole; ++k) {
      storeImageKeep(first + k, block + k * kItemSize);
    }
    if (whole < n) {
      break;
    }
  }
  return 0;
}

bool recordText(int recordIndex, RecordText *text) {
  if (recordIndex < 0 || recordIndex >= kImageSlots || image.held[recordIndex] == 0) {
    return false;
  }
  text->bytes = image.arena.data() + image.offset[recordIndex];
  text->length = image.length[recordIndex];
  text->textEnd = image.textEnd[recordIndex];
  return true;
}
