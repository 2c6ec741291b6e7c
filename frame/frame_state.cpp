#include "frame/frame_state.h"

#include <cstdlib>

#include "frame/settings.h"
#include "platform/serial.h"

FrameState frameState;

void resetFrameState() {
  freeWorkAreas();
  frameState = FrameState{};
}

int allocateWorkAreas() {
  // The order is the design's; each area lives until the program ends.
  uint8_t **areas[] = {&frameState.pageCache, &frameState.indexArea, &frameState.pageBuffer,
                       &frameState.scratch};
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

void freeWorkAreas() {
  std::free(frameState.pageCache);
  std::free(frameState.indexArea);
  std::free(frameState.pageBuffer);
  std::free(frameState.scratch);
  frameState.pageCache = frameState.indexArea = frameState.pageBuffer = frameState.scratch = nullptr;
}

void setScreenGeometry() {
  if (systemSettings.functionKeyDisplay == 1) {
    frameState.listLines = 17;
    frameState.dataLines = 15;
    frameState.workAreaBottom = 50;
  } else {
    frameState.listLines = 19;
    frameState.dataLines = 17;
    frameState.workAreaBottom = 22;
  }
}

// The host device goes back with the vectors: every exchange ends here, so
// no other program finds the port held or its line settings changed.
void restoreSerialVectors() {
  copyVectorsIn(0x0B, 2, frameState.serialVectorCopy);
  serialPortCloseAll();
}
