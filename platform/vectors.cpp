#include "platform/vectors.h"

#include <array>

namespace {

struct LowMemory {
  std::array<InterruptVector, 256> vectors{};
  // Bits 6-7 = 01b: two diskette drives, so the single-floppy remapping of
  // drive B: stays off unless a test asks for a one-drive machine.
  uint16_t equipmentList = 0x0061;
  uint8_t byte500 = 0;
  uint8_t byte504 = 0;
};

LowMemory lowMemory;

}  // namespace

InterruptVector getInterruptVector(int number) { return lowMemory.vectors[number & 0xFF]; }

void setInterruptVector(int number, InterruptVector vector) { lowMemory.vectors[number & 0xFF] = vector; }

void copyVectorsOut(int first, int count, InterruptVector *out) {
  for (int i = 0; i < count; ++i) {
    out[i] = lowMemory.vectors[(first + i) & 0xFF];
  }
}

void copyVectorsIn(int first, int count, const InterruptVector *in) {
  for (int i = 0; i < count; ++i) {
    lowMemory.vectors[(first + i) & 0xFF] = in[i];
  }
}

void raiseInterrupt(int number, int argument) {
  InterruptHandler handler = lowMemory.vectors[number & 0xFF].handler;
  if (handler != nullptr) {
    handler(argument);
  }
}

// One thread and handlers that run only from the pump: nothing can interrupt
// the caller, so these only mark the critical sections of the design.
void disableInterrupts() {}
void enableInterrupts() {}

uint16_t biosEquipmentList() { return lowMemory.equipmentList; }
void setBiosEquipmentList(uint16_t value) { lowMemory.equipmentList = value; }

uint8_t lowMemoryByte(uint32_t address) {
  if (address == 0x500) {
    return lowMemory.byte500;
  }
  if (address == 0x504) {
    return lowMemory.byte504;
  }
  return 0;
}

void setLowMemoryByte(uint32_t address, uint8_t value) {
  if (address == 0x500) {
    lowMemory.byte500 = value;
  } else if (address == 0x504) {
    lowMemory.byte504 = value;
  }
}

void resetVectors() { lowMemory = LowMemory{}; }
