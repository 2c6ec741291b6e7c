// The receive as pqdtool's modes ask for it: from the current mode, in the
// receive window, the last mode received becoming the current one.
#include "comm/data_comm.h"
#include "comm/receive.h"
#include "frame/frame_state.h"

int runReceive() {
  int lastMode = frameState.currentMode;
  const int result = receiveAllData(frameState.currentMode, &lastMode);
  frameState.receiveRequested = 0;
  frameState.currentMode = static_cast<int16_t>(lastMode);
  return result;
}

void runRequestedReceive() {
  drawReceiveWindow(frameState.currentMode);
  runReceive();
}
