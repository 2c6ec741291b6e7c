/*
 * Keeps one tick count, taken either from the steady clock or from a counter that moves only when
 * told to. Waits and interrupt 1Ch follow that count; the date and time follow it too on the
 * virtual clock, but come from the system time plus a shift on the real one. A waiting loop
 * advances the virtual count and pumps the host, while clockDeliverTicks separately catches the
 * interrupts up with the count.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

#include "platform/host.h"
#include "platform/serial.h"
#include "platform/vectors.h"

namespace {

constexpr double kTicksPerSecond = 1193182.0 / 65536.0;  // 18.2065 Hz

struct ClockState {
  bool isVirtual = false;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  std::time_t virtualStart = 0;  // local time at tick 0, as seconds since the epoch
  uint32_t virtualTicks = 0;
  // The real clock's date and time, moved by the start that was asked for.
  std::time_t realShift = 0;
  // The last tick for which 1Ch was raised; it chases clockTicks().
  uint32_t deliveredTicks = 0;
  // While a device is open: the real time and the virtual tick it started at.
  bool keepingRealTime = false;
  std::chrono::steady_clock::time_point realAnchor;
  uint32_t tickAnchor = 0;
};

ClockState clockState;

std::time_t localSeconds(int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // Negative lets mktime work out whether daylight saving applies on that date.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::tm nowLocal() {
  std::time_t seconds;
  if (clockState.isVirtual) {
    // Whole seconds only: 1092 ticks are 59.98 s and count as 59.
    seconds = clockState.virtualStart + static_cast<std::time_t>(clockState.virtualTicks / kTicksPerSecond);
  } else {
    seconds = std::time(nullptr) + clockState.realShift;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

uint32_t clockTicks() {
  if (clockState.isVirtual) {
    return clockState.virtualTicks;
  }
  auto elapsed = std::chrono::steady_clock::now() - clockState.realStart;
  return static_cast<uint32_t>(std::chrono::duration<double>(elapsed).count() * kTicksPerSecond);
}

DosDate dosGetDate() {
  std::tm local = nowLocal();
  return DosDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

DosTime dosGetTime() {
  std::tm local = nowLocal();
  int hundredths = 0;
  if (clockState.isVirtual) {
    double seconds = clockState.virtualTicks / kTicksPerSecond;
    hundredths = static_cast<int>((seconds - static_cast<long long>(seconds)) * 100.0);
  }
  return DosTime{local.tm_hour, local.tm_min, local.tm_sec, hundredths};
}

void clockWaitTicks(uint32_t ticks) {
  uint32_t start = clockTicks();
  // The unsigned difference stays right when the virtual count wraps: from FFFFFFFEh to 1 is 3
  // ticks.
  while (clockTicks() - start < ticks) {
    if (clockState.isVirtual) {
      clockTryAdvanceTick();
      hostPump(false);
    } else {
      hostPump(true);
    }
  }
}

void clockUseVirtual(int year, int month, int day, int hour, int minute) {
  clockState.isVirtual = true;
  clockState.virtualStart = localSeconds(year, month, day, hour, minute);
  clockState.virtualTicks = 0;
  // Must restart with the count: clockDeliverTicks tests for inequality, so a value ahead of the
  // clock would run through the whole 32-bit range.
  clockState.deliveredTicks = 0;
}

void clockUseReal() {
  clockState.isVirtual = false;
  clockState.realShift = 0;
  clockState.realStart = std::chrono::steady_clock::now();
  clockState.deliveredTicks = 0;
}

void clockUseRealFrom(int year, int month, int day, int hour, int minute) {
  clockUseReal();
  clockState.realShift = localSeconds(year, month, day, hour, minute) - std::time(nullptr);
}

bool clockIsVirtual() { return clockState.isVirtual; }

void clockAdvanceTicks(uint32_t ticks) { clockState.virtualTicks += ticks; }

bool clockTryAdvanceTick() {
  if (!clockState.isVirtual) {
    return true;
  }
  if (!serialPortDeviceOpen()) {
    // Ticks now pass freely, so the old anchor no longer matches; the next open device sets a new
    // one.
    clockState.keepingRealTime = false;
    clockAdvanceTicks(1);
    return true;
  }
  auto now = std::chrono::steady_clock::now();
  if (!clockState.keepingRealTime) {
    clockState.keepingRealTime = true;
    clockState.realAnchor = now;
    clockState.tickAnchor = clockState.virtualTicks;
  }
  // Measured from the anchor, so rounding does not add up: the third tick is due 3 / 18.2065 =
  // 0.165 s after it.
  double due = (clockState.virtualTicks + 1 - clockState.tickAnchor) / kTicksPerSecond;
  double elapsed = std::chrono::duration<double>(now - clockState.realAnchor).count();
  if (elapsed < due) {
    // In microseconds, plus one to make up for the truncation.
    serialPortWaitInput(static_cast<int64_t>((due - elapsed) * 1e6) + 1);
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - clockState.realAnchor).count();
    if (elapsed < due) {
      return false;
    }
  }
  clockAdvanceTicks(1);
  return true;
}

void clockDeliverTicks() {
  uint32_t now = clockTicks();
  while (clockState.deliveredTicks != now) {
    // Counted before the handler runs, so a nested call would not raise the same tick again.
    ++clockState.deliveredTicks;
    raiseInterrupt(0x1C, 0);
  }
}

void resetClock() { clockState = ClockState{}; }
