// Fuzzing the serial driver's receive side: whatever arrives on the line
// (records, link characters, noise, line errors) must be framed and checked
// without writing outside the line, accumulation or hand-over buffers, and
// every block handed over must be whole records ending in 0xFF.
//
// Input: each byte is a character; a byte 0xFE makes the next one arrive
// with a parity error.  The receiver takes blocks as the receive does,
// acknowledging each and opening the port again after a line error.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "comm/serial_driver.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/serial.h"
#include "platform/vectors.h"

namespace {

struct FuzzLine {
  const uint8_t *data = nullptr;
  size_t size = 0;
  size_t next = 0;
};
FuzzLine line;

int transmit(void *, uint8_t *lineStatus) {
  if (line.next >= line.size) return -1;
  uint8_t c = line.data[line.next++];
  if (c == 0xFE && line.next < line.size) {
    *lineStatus = kLsrParity;
    c = line.data[line.next++];
  }
  return c;
}

void receive(void *, uint8_t) {}

void checkBlock() {
  const uint8_t *block = serialBlock();
  size_t end = 0;
  while (end < static_cast<size_t>(kBlockBufferSize) && block[end] != 0xFF) ++end;
  if (end == static_cast<size_t>(kBlockBufferSize)) abort();  // no end mark inside the buffer
  if (end > 0 && block[0] != ':') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  hostInstall(nullptr);
  resetVectors();
  resetClock();
  clockUseVirtual(2026, 12, 24, 10, 0);
  resetSerialPorts();
  resetSerialDriver();
  line = FuzzLine{data, size, 0};
  SerialPeer peer;
  peer.transmit = transmit;
  peer.receive = receive;
  serialAttachPeer(kSerialCom1, &peer, true);
  serialOpen(1, 0xE7);
  for (int round = 0; round < 10000 && line.next < line.size; ++round) {
    serialClearStatus();
    serialNextBlock();
    for (int tick = 0; tick < 4 && serialStatus() == kSerialBusy; ++tick) {
      hostPump(false);
      clockAdvanceTicks(1);
    }
    uint16_t status = serialStatus();
    if (status == kSerialDone) {
      checkBlock();
      serialAckItem();
    } else if (status == kSerialLineError) {
      serialOpen(1, 0xE7);
    } else if (status == kSerialStopped) {
      serialOpen(1, 0xE7);
    }
  }
  serialClose();
  serialAttachPeer(kSerialCom1, nullptr, false);
  return 0;
}
