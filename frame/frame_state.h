// Process-wide state of the application frame.
#pragma once
#include <cstdint>
#include "platform/vectors.h"

enum ModeId : int16_t {
  kModeNone = 0, kModeTelephone = 1, kModeBusinessCard = 2, kModeMemo = 3,
  kModeSchedule = 4, kModeCalendar = 5, kModeSecret = 6, kModeLeave = 7
};

constexpr int kPageCacheSize = 14600;
constexpr int kIndexAreaSize = 30000;
constexpr int kPageBufferSize = 7296;
constexpr int kScratchSize = 50970;

struct FrameState {
  int16_t currentMode = 0;
  int16_t highlightedModeIcon = 0;
  int16_t receiveRequested = 0;
  int16_t transmitAllRequested = 0;
  InterruptVector serialVectorCopy[2] = {};
  int16_t listLines = 17, dataLines = 15, workAreaBottom = 50;
  int16_t dataInState = 0;  // IN indicator
  int16_t searchState = 0;  // SEARCH indicator
  // The four work areas, allocated once after the main screen is drawn.
  uint8_t *pageCache = nullptr;
  uint8_t *indexArea = nullptr;
  uint8_t *pageBuffer = nullptr;
  uint8_t *scratch = nullptr;
};
extern FrameState frameState;
void resetFrameState();

// 0, or -1 when an allocation failed.
int allocateWorkAreas();
void freeWorkAreas();
void setScreenGeometry();  // from the function-key display setting
void restoreSerialVectors();
