/*
 * Hands out zeroed heap blocks and counts the requests, so that one shared counter decides when
 * they start to fail.
 */
#include "platform/memory.h"

#include <cstdlib>

namespace {

struct MemoryState {
  bool environmentRead = false;
  int failFrom = 0;  // 0 none
  int allocations = 0;
};

MemoryState state;

}  // namespace

void memoryFailFrom(int nthAllocation) {
  // Keeps the first allocation from reading the environment and overwriting a limit set here.
  state.environmentRead = true;
  state.failFrom = nthAllocation > 0 ? nthAllocation : 0;
  state.allocations = 0;
}

void *memoryAllocate(size_t size) {
  if (!state.environmentRead) {
    const char *value = std::getenv("PQD_FAIL_ALLOCATION");
    memoryFailFrom(value != nullptr ? std::atoi(value) : 0);
  }
  ++state.allocations;
  if (state.failFrom > 0 && state.allocations >= state.failFrom) {
    return nullptr;
  }
  return std::calloc(1, size);
}

void memoryFree(void *block) { std::free(block); }
