// Fuzzing the parser of received blocks: any bytes, with any state carried
// over from the block before, must parse without reading outside the block
// or writing outside the item, and leave an item the receive can store.
// The input and its rules: tests/fuzz/exchange_block_input.h.  Seeds that
// get past the checksums: tests/fuzz/corpus/exchange_block.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/exchange_block_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  bool holds = true;
  runExchangeBlockInput(data, size, &holds);
  if (!holds) {
    __builtin_trap();
  }
  return 0;
}
