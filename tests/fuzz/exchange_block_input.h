// One input of the block parser's fuzz target, and the rules its outcome
// must keep; shared with the unit test that runs the seed corpus, so that a
// seed breaking a rule fails the normal build too.
//
// Input: byte 0 gives the receive mode (bits 0-2) and the skip flag (bit 3);
// the rest is the block, which the parser may not read past.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "comm/exchange_format.h"

// The parser's result for the input, or kBlockMalformed - 1 when the input
// is no block at all (empty or too long); *holds tells whether the outcome
// keeps the rules.
inline int runExchangeBlockInput(const uint8_t *data, size_t size, bool *holds) {
  *holds = true;
  if (size < 1 || size > kExchangeBlockSize + 1) {
    return kBlockMalformed - 1;
  }
  ReceiveParseState state;
  state.mode = static_cast<int16_t>(data[0] & 7);
  state.skip = static_cast<int16_t>((data[0] >> 3) & 1);
  // A copy of exactly the block's size, so that the address sanitizer sees a
  // read one byte past it.
  const size_t length = size - 1;
  uint8_t *block = new uint8_t[length > 0 ? length : 1];
  std::memcpy(block, data + 1, length);
  ReceivedItem item;
  const int result = parseBlock(block, static_cast<int>(length), &state, &item);
  delete[] block;
  auto rule = [holds](bool kept) { *holds = *holds && kept; };
  rule(result >= kBlockMalformed && result <= kBlockExchangeEnd);
  rule(state.skip == 0 || state.skip == 1);
  rule(state.mode == (data[0] & 7) || (state.mode >= 1 && state.mode <= 5));
  if (result != kBlockItem) {
    return result;
  }
  rule(item.textLength >= 0 && item.textLength <= kItemSize);
  for (int i = 0; i < item.textLength; ++i) {
    rule(item.text.text[i] != 0xFF && item.text.text[i] != 0x00);
  }
  if (item.textLength < kItemSize) {
    rule(item.text.text[item.textLength] == 0xFF);
  }
  // Only what receive stores must have a date and times that exist: an item
  // ended and the skip flag off after the block.  A block whose item end is
  // followed by a mode header with an empty or unknown code sets the flag,
  // and receive stores nothing of it, whatever it holds.
  const ScheduleFields &f = item.schedule;
  if (state.skip == 0 && item.ended != 0 && item.badDateTime == 0 && (item.mode == 4 || item.mode == 5)) {
    rule(f.year >= 1 && f.year <= 199 && f.month >= 1 && f.month <= 12);
    rule(f.day >= 1 && f.day <= 31);
    rule(f.startHour == kAbsent || f.startHour <= 23);
    rule(f.endHour == kAbsent || f.endHour <= 23);
    rule(f.alarmHour == kAbsent || (f.alarmHour <= 23 && f.startHour != kAbsent));
  }
  return result;
}
