// The parts of the PC's low memory that the program saves and replaces: a
// small table of handlers in place of the interrupt vectors (06h, 0Bh, 0Ch,
// 1Ch, 24h ...), the BIOS equipment word and the DOS bytes at 0000:0500 and
// 0000:0504.  Handlers run only from the host pump, never concurrently.
#pragma once
#include <cstdint>

// A vector holds a handler and the argument it is called with.  For 24h the
// argument is the critical-error code (low byte of DI); for hardware
// interrupts it is unused.
using InterruptHandler = void (*)(int argument);
struct InterruptVector {
  InterruptHandler handler;
};

InterruptVector getInterruptVector(int number);      // 21h AH = 35h
void setInterruptVector(int number, InterruptVector vector);  // 21h AH = 25h
// Raw view of vectors first .. first + count - 1, for the plain memory copy
// of the serial vectors.
void copyVectorsOut(int first, int count, InterruptVector *out);
void copyVectorsIn(int first, int count, const InterruptVector *in);
// Raises interrupt `number`: calls its handler when one is installed.
void raiseInterrupt(int number, int argument);

// "Interrupts disabled": true by construction on one thread; kept so the
// program's critical sections read as designed.
void disableInterrupts();
void enableInterrupts();

uint16_t biosEquipmentList();               // interrupt 11h
void setBiosEquipmentList(uint16_t value);  // host side
uint8_t lowMemoryByte(uint32_t address);    // 0000:0500 and 0000:0504
void setLowMemoryByte(uint32_t address, uint8_t value);

void resetVectors();
