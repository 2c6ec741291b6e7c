// The memory both programs take once at start (pqdtool's four work areas,
// pqdinst's two buffers).  A test can make an allocation fail, so that the
// paths for a machine short of memory run: PQD_FAIL_ALLOCATION=N in the
// environment (read at the first allocation) or memoryFailFrom(N) makes the
// N-th allocation from then on fail, and every one after it.
#pragma once
#include <cstddef>

// Zero-filled, or nullptr.
void *memoryAllocate(size_t size);
void memoryFree(void *block);
// 0: none fails.
void memoryFailFrom(int nthAllocation);
