// The BIOS timer tick (18.2 per second) and the DOS date and time; real, or
// virtual for the headless host so that waits cost no real time.
#pragma once
#include <cstdint>

struct DosDate { int year, month, day, weekday; };  // weekday 0 Sunday
struct DosTime { int hour, minute, second, hundredths; };

uint32_t clockTicks();     // ticks since the clock started (monotonic)
DosDate dosGetDate();      // 21h AH = 2Ah
DosTime dosGetTime();      // 21h AH = 2Ch
// Lets `ticks` timer ticks pass, pumping the host (handlers run, keys arrive).
void clockWaitTicks(uint32_t ticks);

// Host side.  A virtual clock starts at the given local date and time and
// moves only by clockAdvanceTicks.
void clockUseVirtual(int year, int month, int day, int hour, int minute);
void clockUseReal();
// The real clock (ticks in real time, as the window host needs them for the
// exchange's timers) whose date and time start at the given local moment.
void clockUseRealFrom(int year, int month, int day, int hour, int minute);
bool clockIsVirtual();
void clockAdvanceTicks(uint32_t ticks);
// One idle poll's worth of virtual time: a tick, except that while a host
// serial device is open the virtual clock never runs ahead of real time (a
// peer on a cable or a pseudo-terminal meets the same time-outs); then it
// waits for the device up to the next tick and may return false, no tick
// having passed yet.
bool clockTryAdvanceTick();
void resetClock();

// Pump side: raises interrupt 1Ch once for every tick that passed since the
// last call (the timer-tick handler of the serial driver counts on it).
void clockDeliverTicks();
