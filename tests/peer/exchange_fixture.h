// What a test of a whole exchange starts from and leaves behind: the clock
// virtual at a fixed time, the ports, the driver, transmit, receive, the
// calendar and the data set names reset, and the exchange's messages and
// Esc check going to the test.
#pragma once

#include "comm/receive.h"
#include "comm/serial_driver.h"
#include "comm/transmit.h"
#include "store/file_names.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "schedule/calendar_file.h"

namespace exchangetest {

inline void startExchangeState(void (*message)(const char *, const char *), int (*cancelRequested)()) {
  resetClock();
  clockUseVirtual(2026, 12, 24, 10, 0);
  resetSerialPorts();
  resetSerialDriver();
  resetTransmit();
  resetReceive();
  resetCalendarFile();
  resetDataSetNames();
  exchangeReporting = ExchangeReporting{};
  exchangeReporting.message = message;
  exchangeReporting.cancelRequested = cancelRequested;
}

inline void endExchangeState() {
  exchangeReporting = ExchangeReporting{};
  resetSerialDriver();
  resetSerialPorts();
}

}  // namespace exchangetest
