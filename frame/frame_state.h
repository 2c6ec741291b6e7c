// Process-wide state of the application frame.
#pragma once
#include <cstdint>
#include "platform/vectors.h"
#include "store/modes.h"
#include "store/work_areas.h"

struct FrameState {
  int16_t currentMode = 0;
  int16_t highlightedModeIcon = 0;
  int16_t receiveRequested = 0;
  int16_t transmitAllRequested = 0;
  InterruptVector serialVectorCopy[2] = {};
  int16_t listLines = 17, dataLines = 15, workAreaBottom = 50;
  int16_t dataInState = 0;  // IN indicator
  int16_t searchState = 0;  // SEARCH indicator
  // The four work areas, allocated once after the main screen is drawn (the
  // store's, seen from here).
  uint8_t *pageCache = nullptr;
  uint8_t *indexArea = nullptr;
  uint8_t *pageBuffer = nullptr;
  uint8_t *scratch = nullptr;
};
extern FrameState frameState;
void resetFrameState();

// The store's work areas (allocateStoreAreas), also known to frameState.
// 0, or -1 when an allocation failed.
int allocateWorkAreas();
void freeWorkAreas();
void setScreenGeometry();  // from the function-key display setting
void restoreSerialVectors();
