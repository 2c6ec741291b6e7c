#include "store/work_areas.h"

#include <cstdlib>

StoreAreas storeAreas;

int allocateStoreAreas() {
  uint8_t **areas[] = {&storeAreas.pageCache, &storeAreas.indexArea, &storeAreas.pageBuffer, &storeAreas.scratch};
  const int sizes[] = {kPageCacheSize, kIndexAreaSize, kPageBufferSize, kScratchSize};
  for (int i = 0; i < 4; ++i) {
    if (*areas[i] == nullptr) {
      *areas[i] = static_cast<uint8_t *>(std::calloc(1, sizes[i]));
      if (*areas[i] == nullptr) {
        return -1;
      }
    }
  }
  return 0;
}

void freeStoreAreas() {
  std::free(storeAreas.pageCache);
  std::free(storeAreas.indexArea);
  std::free(storeAreas.pageBuffer);
  std::free(storeAreas.scratch);
  storeAreas = StoreAreas{};
}
