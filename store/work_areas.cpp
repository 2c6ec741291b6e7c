/*
 * Allocates the four areas through one table of pointers and sizes, skipping those already held,
 * so a call after a failure asks only for the missing ones. Freeing resets the pointers to null,
 * so allocation can start over.
 */
#include "store/work_areas.h"

#include "platform/memory.h"

StoreAreas storeAreas;

int allocateStoreAreas() {
  uint8_t **areas[] = {&storeAreas.pageCache, &storeAreas.indexArea, &storeAreas.pageBuffer, &storeAreas.scratch};
  const int sizes[] = {kPageCacheSize, kIndexAreaSize, kPageBufferSize, kScratchSize};
  for (int i = 0; i < 4; ++i) {
    if (*areas[i] == nullptr) {
      *areas[i] = static_cast<uint8_t *>(memoryAllocate(sizes[i]));
      if (*areas[i] == nullptr) {
        return -1;
      }
    }
  }
  return 0;
}

void freeStoreAreas() {
  memoryFree(storeAreas.pageCache);
  memoryFree(storeAreas.indexArea);
  memoryFree(storeAreas.pageBuffer);
  memoryFree(storeAreas.scratch);
  storeAreas = StoreAreas{};
}
