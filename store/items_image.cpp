// The data file's records held in memory as plain text, read once when the
// pair is loaded and kept equal to the disk by every record write that goes
// through.  A search walks them without a system call, and the cache builds
// its pages from them.  Each record is kept up to its last byte that is not
// zero (an item is its text, the text end and zeros), so a full directory of
// short items takes a small part of the 5.76 MB file.  The records lie in
// the arena in display order, whatever their order in the file, so a walk
// through the index reads memory front to back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/critical.h"
#include "platform/dos.h"
#include "store/items_internal.h"
#include "store/report.h"

StoreImage storeImage;

namespace {

// Whole records in one read: the largest multiple of 384 a DOS read takes.
constexpr int kRecordsPerRead = 65535 / kItemSize;
// Rewritten records leave their old bytes behind; the arena is packed again
// when they outweigh what is in use.
constexpr size_t kPackSlack = 64 * 1024;

int keptLength(const uint8_t *plain) {
  // Thirty-two, then eight bytes at a time over the zeros that follow a text.
  int length = kItemSize;
  while (length >= 32) {
    uint64_t words[4];
    std::memcpy(words, plain + length - 32, 32);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) {
      break;
    }
    length -= 32;
  }
  while (length >= 8) {
    uint64_t word;
    std::memcpy(&word, plain + length - 8, 8);
    if (word != 0) {
      break;
    }
    length -= 8;
  }
  while (length > 0 && plain[length - 1] == 0) {
    --length;
  }
  return length;
}

// The order the records take in the arena: those the index names, in
// display order, then the rest in file order.  `wanted` says which records
// to place.
std::vector<uint16_t> arenaOrder(const std::vector<uint8_t> &wanted) {
  std::vector<uint8_t> placed(kStoreImageSlots, 0);
  std::vector<uint16_t> order;
  order.reserve(kStoreImageSlots);
  for (int p = 0; p < itemStore.itemCount; ++p) {
    const int r = recordNumber(p) - 1;
    if (r >= 0 && r < kStoreImageSlots && wanted[r] != 0 && placed[r] == 0) {
      placed[r] = 1;
      order.push_back(static_cast<uint16_t>(r));
    }
  }
  for (int r = 0; r < kStoreImageSlots; ++r) {
    if (wanted[r] != 0 && placed[r] == 0) {
      order.push_back(static_cast<uint16_t>(r));
    }
  }
  return order;
}

bool held(int r) { return storeImage.slot[r].kept != 0; }
int keptBytes(int r) { return storeImage.slot[r].kept - 1; }

void pack() {
  std::vector<uint8_t> wanted(kStoreImageSlots, 0);
  for (int r = 0; r < storeImage.slotsUsed; ++r) {
    wanted[r] = held(r) ? 1 : 0;
  }
  std::vector<uint8_t> packed;
  packed.reserve(storeImage.arena.size() - storeImage.unused);
  for (uint16_t r : arenaOrder(wanted)) {
    ImageSlot &slot = storeImage.slot[r];
    const uint32_t at = static_cast<uint32_t>(packed.size());
    packed.insert(packed.end(), storeImage.arena.begin() + slot.offset,
                  storeImage.arena.begin() + slot.offset + (slot.kept - 1));
    slot.offset = at;
  }
  storeImage.arena.swap(packed);
  storeImage.unused = 0;
}

// Reads records first .. first+n-1 into block, plain.  The whole records
// read, or -1 (reported).
int readBlock(int first, int n, uint8_t *block) {
  int got = 0;
  if (storeReadAt(itemStore.dataHandle, static_cast<uint32_t>(first) * kItemSize, block, n * kItemSize, &got) != 0) {
    return -1;
  }
  const int whole = got / kItemSize;
  if (itemStore.secretSwitch != 0) {
    unscrambleRecords(itemStore.scrambleKey, block, whole);
  }
  return whole;
}

}  // namespace

void storeImageClear() {
  std::memset(storeImage.slot, 0, sizeof(ImageSlot) * storeImage.slotsUsed);
  storeImage.slotsUsed = 0;
  storeImage.arena.clear();
  storeImage.arena.shrink_to_fit();
  storeImage.unused = 0;
}

void storeImageKeep(int recordIndex, const uint8_t *plain) {
  if (recordIndex < 0 || recordIndex >= kStoreImageSlots) {
    return;
  }
  ImageSlot &slot = storeImage.slot[recordIndex];
  const int length = keptLength(plain);
  if (held(recordIndex) && length <= keptBytes(recordIndex)) {
    if (length > 0) {
      std::memcpy(storeImage.arena.data() + slot.offset, plain, length);
    }
    storeImage.unused += keptBytes(recordIndex) - length;
  } else {
    if (held(recordIndex)) {
      storeImage.unused += keptBytes(recordIndex);
    }
    slot.offset = static_cast<uint32_t>(storeImage.arena.size());
    storeImage.arena.insert(storeImage.arena.end(), plain, plain + length);
  }
  slot.kept = static_cast<uint16_t>(length + 1);
  slot.textEnd = static_cast<uint16_t>(textLength(plain, 0));
  storeImage.slotsUsed = std::max(storeImage.slotsUsed, recordIndex + 1);
  if (storeImage.unused > kPackSlack && storeImage.unused > storeImage.arena.size() / 2) {
    pack();
  }
}

void storeImageMakeRoom(int records) {
  const size_t wanted = storeImage.arena.size() + static_cast<size_t>(std::max(records, 0)) * kItemSize;
  if (storeImage.arena.capacity() < wanted) {
    storeImage.arena.reserve(wanted);
  }
}

void storeImageForget(int recordIndex) {
  if (recordIndex >= 0 && recordIndex < kStoreImageSlots && held(recordIndex)) {
    storeImage.unused += keptBytes(recordIndex);
    storeImage.slot[recordIndex].kept = 0;
  }
}

bool storeImageHolds(int first, int count) {
  if (first < 0 || first + count > kStoreImageSlots) {
    return false;
  }
  for (int r = first; r < first + count; ++r) {
    if (!held(r)) {
      return false;
    }
  }
  return true;
}

void storeImageCopy(int recordIndex, uint8_t *plain) {
  const int length = keptBytes(recordIndex);
  if (length > 0) {
    std::memcpy(plain, storeImage.arena.data() + storeImage.slot[recordIndex].offset, length);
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
      size / kItemSize, static_cast<uint32_t>(std::min(kStoreImageSlots, itemStore.itemLimit + kSpareSlots + 1))));
  // Two passes, so that memory never holds more than the records' bytes:
  // the first measures each record, the second puts it in its place.
  static uint8_t block[kRecordsPerRead * kItemSize];
  std::vector<uint8_t> wanted(kStoreImageSlots, 0);
  int measured = 0;
  for (int first = 0; first < records; first += kRecordsPerRead) {
    const int n = std::min(kRecordsPerRead, records - first);
    const int whole = readBlock(first, n, block);
    if (whole < 0) {
      storeImageClear();
      return -1;
    }
    storeImage.slotsUsed = first + whole;
    for (int k = 0; k < whole; ++k) {
      storeImage.slot[first + k].kept = static_cast<uint16_t>(keptLength(block + k * kItemSize) + 1);
      storeImage.slot[first + k].textEnd = static_cast<uint16_t>(textLength(block + k * kItemSize, 0));
      wanted[first + k] = 1;
    }
    measured = first + whole;
    if (whole < n) {
      break;
    }
  }
  storeImage.slotsUsed = measured;
  uint32_t total = 0;
  for (uint16_t r : arenaOrder(wanted)) {
    storeImage.slot[r].offset = total;
    total += keptBytes(r);
  }
  storeImage.arena.resize(total);
  for (int first = 0; first < measured; first += kRecordsPerRead) {
    const int n = std::min(kRecordsPerRead, measured - first);
    // The file may have changed length between the passes only if something
    // else writes it; what is not read again is not held.
    const int whole = readBlock(first, n, block);
    if (whole < 0) {
      storeImageClear();
      return -1;
    }
    for (int k = 0; k < n; ++k) {
      const int r = first + k;
      if (k >= whole || keptLength(block + k * kItemSize) != keptBytes(r)) {
        storeImageForget(r);
        continue;
      }
      if (keptBytes(r) > 0) {
        std::memcpy(storeImage.arena.data() + storeImage.slot[r].offset, block + k * kItemSize, keptBytes(r));
      }
    }
  }
  return 0;
}

bool recordText(int recordIndex, RecordText *text) {
  if (recordIndex < 0 || recordIndex >= kStoreImageSlots || !held(recordIndex)) {
    return false;
  }
  const ImageSlot &slot = storeImage.slot[recordIndex];
  text->bytes = storeImage.arena.data() + slot.offset;
  text->length = slot.kept - 1;
  text->textEnd = slot.textEnd;
  return true;
}
