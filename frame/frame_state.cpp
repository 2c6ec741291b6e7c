#include "frame/frame_state.h"

#include "frame/settings.h"
#include "platform/serial.h"

FrameState frameState;

void resetFrameState() {
  freeWorkAreas();
  frameState = FrameState{};
}

int allocateWorkAreas() {
  const int result = allocateStoreAreas();
  frameState.pageCache = storeAreas.pageCache;
  frameState.indexArea = storeAreas.indexArea;
  frameState.pageBuffer = storeAreas.pageBuffer;
  frameState.scratch = storeAreas.scratch;
  return result;
}

void freeWorkAreas() {
  freeStoreAreas();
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
