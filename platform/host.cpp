#include "platform/host.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/serial.h"

namespace {

const HostOps *installedHost = nullptr;
void (*exitHook)(int) = nullptr;
bool pumping = false;
uint32_t pumpCount = 0;

}  // namespace

void hostInstall(const HostOps *ops) { installedHost = ops; }

void hostPump(bool idle) {
  ++pumpCount;
  // Received characters first, as the UART's interrupt came before the
  // tick's: a late answer still counts before its time-out.  A poll that
  // delivered some has not come up empty: the program must see their effect
  // (a status word changed) before the host waits for the next event.
  if (serialPortPump()) {
    idle = false;
  }
  clockDeliverTicks();
  // A handler run from the pump may poll again; one level is enough.
  if (installedHost == nullptr || installedHost->pump == nullptr || pumping) {
    return;
  }
  pumping = true;
  installedHost->pump(idle);
  pumping = false;
}

uint32_t hostPumpCount() { return pumpCount; }

void hostPresent() {
  if (installedHost != nullptr && installedHost->present != nullptr) {
    installedHost->present();
  }
}

void hostNoteBox(int number) {
  if (installedHost != nullptr && installedHost->noteBox != nullptr) {
    installedHost->noteBox(number);
  }
}

void hostSetExitHook(void (*hook)(int exitCode)) { exitHook = hook; }

void hostExit(int exitCode) {
  dosCloseAll();
  if (installedHost != nullptr && installedHost->shutdown != nullptr) {
    installedHost->shutdown(exitCode);
  }
  if (exitHook != nullptr) {
    exitHook(exitCode);
  }
  std::exit(exitCode);
}
