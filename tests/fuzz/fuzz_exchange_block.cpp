// Fuzzing the parser of received blocks: any bytes, with any state carried
// over from the block before, must parse without reading outside the block
// or writing outside the item, and leave an item the receive can store.
//
// Input: byte 0 gives the receive mode (bits 0-2) and the skip flag (bit 3);
// the rest is the block, which the parser may not read past.
#include <cstdint>
#include <cstring>

#include "comm/exchange_format.h"

namespace {

void check(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > kExchangeBlockSize + 1) {
    return 0;
  }
  ReceiveParseState state;
  state.mode = static_cast<int16_t>(data[0] & 7);
  state.skip = static_cast<int16_t>((data[0] >> 3) & 1);
  // A copy of exactly the block's size, so that the address sanitizer sees a
  // read one byte past it.
  size_t length = size - 1;
  uint8_t *block = new uint8_t[length > 0 ? length : 1];
  std::memcpy(block, data + 1, length);
  ReceivedItem item;
  int result = parseBlock(block, static_cast<int>(length), &state, &item);
  delete[] block;

  check(result >= kBlockMalformed && result <= kBlockExchangeEnd);
  check(state.skip == 0 || state.skip == 1);
  check(state.mode == (data[0] & 7) || (state.mode >= 1 && state.mode <= 5));
  if (result == kBlockItem) {
    check(item.textLength >= 0 && item.textLength <= kItemSize);
    for (int i = 0; i < item.textLength; ++i) {
      check(item.text.text[i] != 0xFF && item.text.text[i] != 0x00);
    }
    if (item.textLength < kItemSize) {
      check(item.text.text[item.textLength] == 0xFF);
    }
    const ScheduleFields &f = item.schedule;
    if (item.ended != 0 && item.badDateTime == 0 && (item.mode == 4 || item.mode == 5)) {
      check(f.year >= 1 && f.year <= 199 && f.month >= 1 && f.month <= 12);
      check(f.day >= 1 && f.day <= 31);
      check(f.startHour == kAbsent || f.startHour <= 23);
      check(f.endHour == kAbsent || f.endHour <= 23);
      check(f.alarmHour == kAbsent || (f.alarmHour <= 23 && f.startHour != kAbsent));
    }
  }
  return 0;
}
