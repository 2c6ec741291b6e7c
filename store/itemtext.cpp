#include "store/itemtext.h"

#include <cstring>

ItemTextState itemText;

void resetItemText() { itemText = ItemTextState{}; }

namespace {

// The collating number of a byte: the end of a field counts as 0xFF, 0xF7 is
// filed with the control characters and the line break after every byte.
int collatingNumber(uint8_t byte) {
  switch (byte) {
    case 0xF7:
      return 0x15;
    case kFieldSeparator:
      return 0xFF;
    case kLineBreak:
      return 0x100;
    // The text end byte is 0xFF already, so it ranks the same as a separator.
    default:
      return byte;
  }
}

// One more in the low eight bits: the end of a field (0xFF) wraps to 0 and so
// sorts before everything, a line break stays above every byte.
int bumpLowByte(int number) { return (number & ~0xFF) | ((number + 1) & 0xFF); }

int compareBounded(const uint8_t *record, const uint8_t *text, int offset, int pairs) {
  if (offset >= kItemSize || offset < 0) {
    return 0;
  }
  int limit = kItemSize - offset;
  if (pairs < limit) {
    limit = pairs;
  }
  const uint8_t *r = record + offset;
  // Eight bytes at a time up to the first that differs or ends a field or
  // the text (the separator, FFh and zero), where the rules take over.
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };  // exact at the lowest
  int i = 0;
  for (; i + 8 <= limit; i += 8) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, r + i, 8);
    std::memcpy(&b, text + i, 8);
    const uint64_t stops = zeroBytes(a) | zeroBytes(a ^ (kOnes * kFieldSeparator)) | zeroBytes(~a);
    const uint64_t differs = a ^ b;
    if (differs != 0 || stops != 0) {
      const int first = __builtin_ctzll(differs | stops) / 8;
      i += first;
      break;
    }
  }
  for (; i < limit; ++i) {
    // Equal bytes, the usual case, collate equal: only the end of a field
    // or of the text decides there.
    if (r[i] == text[i]) {
      if (r[i] == 0x00 || r[i] == kFieldSeparator || r[i] == kTextEnd) {
        return 0;
      }
      continue;
    }
    int a = collatingNumber(r[i]);
    int b = collatingNumber(text[i]);
    if (a == 0xFF || b == 0xFF) {
      return bumpLowByte(a) - bumpLowByte(b);
    }
    if (a != b) {
      return a - b;
    }
    if (r[i] == 0x00) {
      return 0;
    }
  }
  return 0;
}

bool endsText(uint8_t byte) { return byte == kTextEnd || byte == 0x00; }

}  // namespace

namespace {

// Each byte's rank among the values compareBounded weighs it by (the
// collating number with its low byte bumped): the order of the ranks is the
// order of the weights, and bytes of equal weight share a rank.  Fewer than
// 256 weights occur, so a rank fits a byte.
struct CollationRanks {
  uint8_t rank[256];
  CollationRanks() {
    int weight[256];
    bool used[0x102] = {};
    for (int b = 0; b < 256; ++b) {
      weight[b] = bumpLowByte(collatingNumber(static_cast<uint8_t>(b)));
      used[weight[b]] = true;
    }
    int ranks[0x102] = {};
    for (int w = 0, next = 0; w < 0x102; ++w) {
      ranks[w] = next;
      next += used[w] ? 1 : 0;
    }
    for (int b = 0; b < 256; ++b) {
      rank[b] = static_cast<uint8_t>(ranks[weight[b]]);
    }
  }
};
const CollationRanks collationRanks;

}  // namespace

CollationKey collationKey(const uint8_t *text) {
  // Past the step where the field ends both keys hold zeros: two texts that
  // end there in the same way compare equal, and any other text already
  // differs at that step.
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };  // exact at the lowest
  auto stops = [&](uint64_t v) { return zeroBytes(v) | zeroBytes(v ^ (kOnes * kFieldSeparator)) | zeroBytes(~v); };
  uint64_t first = 0;
  uint64_t second = 0;
  std::memcpy(&first, text, 8);
  std::memcpy(&second, text + 8, 8);
  const uint64_t stopFirst = stops(first);
  const uint64_t stopSecond = stops(second);
  // Steps kept: up to and including the first stop.
  const int steps = stopFirst != 0    ? __builtin_ctzll(stopFirst) / 8 + 1
                    : stopSecond != 0 ? 8 + __builtin_ctzll(stopSecond) / 8 + 1
                                      : 16;
  CollationKey key{0, 0, (stopFirst | stopSecond) != 0};
  for (int i = 0; i < 8; ++i) {
    key.high = key.high << 8 | collationRanks.rank[text[i]];
    key.low = key.low << 8 | collationRanks.rank[text[8 + i]];
  }
  if (steps < 8) {
    key.high &= ~0ULL << (8 * (8 - steps));
    key.low = 0;
  } else if (steps < 16) {
    key.low &= steps == 8 ? 0 : ~0ULL << (8 * (16 - steps));
  }
  return key;
}

int compareItemText(const uint8_t *record, const uint8_t *text, int offset) {
  return compareBounded(record, text, offset, kItemSize);
}

int compareItemTextN(const uint8_t *record, const uint8_t *text, int offset, int n) {
  return compareBounded(record, text, offset, n);
}

// The result is 0 when no text is left at offset, which is how a walk from field to field knows it
// is done. An empty field still gives 1, for its separator.
int fieldSpan(const uint8_t *text, int offset) {
  int count = 0;
  for (int i = offset; i < kItemSize; ++i) {
    if (endsText(text[i])) {
      break;
    }
    ++count;
    if (text[i] == kFieldSeparator) {
      break;
    }
  }
  return count;
}

int fieldLength(const uint8_t *text, int offset) {
  int count = 0;
  for (int i = offset; i < kItemSize; ++i) {
    if (endsText(text[i]) || text[i] == kFieldSeparator) {
      break;
    }
    ++count;
  }
  return count;
}

const uint8_t *findField(const uint8_t *text, int k) {
  if (k < 0) {
    return nullptr;
  }
  int field = 0;
  for (int i = 0; i < kItemSize; ++i) {
    // Tested before the byte is looked at, so field 0 is found even in an empty text.
    if (field == k) {
      return text + i;
    }
    uint8_t byte = text[i];
    if (endsText(byte)) {
      return nullptr;
    }
    if (byte == kFieldSeparator) {
      if (i + 1 < kItemSize && text[i + 1] == kTextEnd) {
        return nullptr;
      }
      ++field;
    }
  }
  return nullptr;
}

uint8_t *findField(uint8_t *text, int k) {
  return const_cast<uint8_t *>(findField(static_cast<const uint8_t *>(text), k));
}

int textLength(const uint8_t *text, int offset) {
  if (offset >= kItemSize) {
    return 0;
  }
  const int n = kItemSize - offset;
  int count = n;
  if (const void *end = std::memchr(text + offset, kTextEnd, n)) {
    count = static_cast<int>(static_cast<const uint8_t *>(end) - (text + offset));
  }
  if (const void *zero = std::memchr(text + offset, 0x00, count)) {
    count = static_cast<int>(static_cast<const uint8_t *>(zero) - (text + offset));
  }
  return count;
}

int spanUntilAny(const uint8_t *text, const uint8_t *set, int n) {
  int count = 0;
  for (; count < n; ++count) {
    uint8_t byte = text[count];
    if (byte == 0x00) {
      break;
    }
    if (std::strchr(reinterpret_cast<const char *>(set), byte) != nullptr) {
      break;
    }
  }
  return count;
}

// With width 26, a single field of 60 characters and no separator gives lines of 26, 26 and 8. A
// length is stored in one byte, so width must not exceed 255.
int splitLines(const ItemBuffer *item, LineLengths *lines, int width) {
  int count = 0;
  int length = 0;
  for (int i = 0; i < kItemSize; ++i) {
    uint8_t byte = item->text[i];
    if (endsText(byte)) {
      break;
    }
    ++length;
    if (byte == kFieldSeparator || byte == kLineBreak || length >= width) {
      lines->length[count++] = static_cast<uint8_t>(length);
      length = 0;
    }
  }
  if (length > 0) {
    lines->length[count++] = static_cast<uint8_t>(length);
  }
  // Clears the lengths left by a longer text and supplies the closing 0.
  std::memset(lines->length + count, 0, sizeof lines->length - count);
  return count;
}

void normalizeItemText(ItemBuffer *item, LineLengths *lines, int width) {
  cleanItemText(item);
  splitLines(item, lines, width);
}

void cleanItemText(ItemBuffer *item) {
  uint8_t *text = item->text;
  int length = textLength(text, 0);
  // Line breaks are held back until a byte of text follows them: those that
  // meet a separator or the end of the text are dropped.
  int out = 0;
  int heldBreaks = 0;
  // Without a line break the text stays as it is up to its trailing separators.
  if (std::memchr(text, kLineBreak, length) == nullptr) {
    out = length;
  }
  for (int i = out; i < length; ++i) {
    uint8_t byte = text[i];
    if (byte == kLineBreak) {
      ++heldBreaks;
      continue;
    }
    if (byte != kFieldSeparator) {
      for (; heldBreaks > 0; --heldBreaks) {
        text[out++] = kLineBreak;
      }
    }
    heldBreaks = 0;
    text[out++] = byte;
  }
  // Empty fields at the end are not stored.
  while (out > 0 && text[out - 1] == kFieldSeparator) {
    --out;
  }
  if (out < kItemSize) {
    text[out] = kTextEnd;
    std::memset(text + out + 1, 0, kItemSize - out - 1);
  }
}

// Going forward, each sum uses a neighbour that is still plain. Key 0x10 turns 01 02 03 into 13 15
// 03 (hex).
void chainScramble(uint8_t key, uint8_t *bytes, int length) {
  for (int i = 0; i + 1 < length; ++i) {
    bytes[i] = static_cast<uint8_t>(((bytes[i] + bytes[i + 1]) & 0xFF) ^ key);
  }
}

// Going backward, the neighbour is already plain again: 15 gives 05 - 03 = 02, then 13 gives 03 -
// 02 = 01.
void chainUnscramble(uint8_t key, uint8_t *bytes, int length) {
  for (int i = length - 2; i >= 0; --i) {
    bytes[i] = static_cast<uint8_t>(((bytes[i] ^ key) - bytes[i + 1]) & 0xFF);
  }
}

// The chain stops at the record's edge, so one record can be unscrambled without its neighbours.
void scrambleRecords(uint8_t key, uint8_t *records, int count) {
  for (int r = 0; r < count; ++r) {
    chainScramble(key, records + r * kItemSize, kItemSize);
  }
}

void unscrambleRecords(uint8_t key, uint8_t *records, int count) {
  for (int r = 0; r < count; ++r) {
    chainUnscramble(key, records + r * kItemSize, kItemSize);
  }
}
