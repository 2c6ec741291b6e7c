#include "frame/critical.h"

#include "platform/vectors.h"

int16_t criticalErrorCode = -1;

namespace {

constexpr int kDivideVector = 0x06;
constexpr int kCriticalErrorVector = 0x24;
constexpr uint32_t kDosFlagsByte = 0x500;
constexpr uint8_t kDosFlagBit5 = 0x20;

struct CriticalState {
  InterruptVector savedVector06 = {};
  InterruptVector savedVector24 = {};
  bool installed = false;
};
CriticalState critical;

// Interrupt 06h: the invalid-opcode trap does nothing while the program runs.
void ignoreInterrupt(int) {}

// Interrupt 24h: remember why DOS failed and answer ignore, so the user is
// never asked "Abort, Retry, Ignore" and the failing call returns to us.
void storeCriticalError(int criticalCode) { criticalErrorCode = static_cast<int16_t>(criticalCode & 0xFF); }

}  // namespace

void installCriticalErrorHandling() {
  disableInterrupts();
  setLowMemoryByte(kDosFlagsByte, lowMemoryByte(kDosFlagsByte) | kDosFlagBit5);
  critical.savedVector06 = getInterruptVector(kDivideVector);
  setInterruptVector(kDivideVector, InterruptVector{ignoreInterrupt});
  critical.savedVector24 = getInterruptVector(kCriticalErrorVector);
  setInterruptVector(kCriticalErrorVector, InterruptVector{storeCriticalError});
  critical.installed = true;
  enableInterrupts();
}

void restoreCriticalErrorHandling() {
  // Both the normal end and every error exit come here; the second call
  // must not put our own handlers back as the "saved" ones.
  if (!critical.installed) {
    return;
  }
  disableInterrupts();
  setLowMemoryByte(kDosFlagsByte, lowMemoryByte(kDosFlagsByte) & static_cast<uint8_t>(~kDosFlagBit5));
  setInterruptVector(kDivideVector, critical.savedVector06);
  setInterruptVector(kCriticalErrorVector, critical.savedVector24);
  critical.installed = false;
  enableInterrupts();
}
