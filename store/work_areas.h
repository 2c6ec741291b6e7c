// The four work areas the design allocates once at start: the store's
// two-page record cache, the index of the data set in use, a page buffer and
// a scratch area (the compaction's slot map, the other area's schedule keys).
// The store owns them so that a program without a screen can use it too.
#pragma once
#include <cstdint>

constexpr int kPageCacheSize = 14600;
constexpr int kIndexAreaSize = 30000;
constexpr int kPageBufferSize = 7296;
constexpr int kScratchSize = 50970;

struct StoreAreas {
  uint8_t *pageCache = nullptr;
  uint8_t *indexArea = nullptr;
  uint8_t *pageBuffer = nullptr;
  uint8_t *scratch = nullptr;
};
extern StoreAreas storeAreas;

// Allocates what is not allocated yet, in the design's order; 0, or -1 when
// an allocation failed.  Each area then lives until freeStoreAreas.
int allocateStoreAreas();
void freeStoreAreas();
