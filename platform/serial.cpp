/*
 * Plays the two serial ports of a PC, each backed by a host device or by a virtual link made of
 * callbacks. The program puts one byte at a time into a holding register, and serialPortPump sends
 * it, takes in received bytes and raises the port's interrupt with the event packed into an int.
 * Interrupts are raised only from that pump, so a program that waits must keep polling. An opened
 * port starts masked with its enable bits clear; both must be set before events arrive. A lost
 * line is remembered in the port's state and cleared by a fresh open.
 */
#include "platform/serial.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/serial_internal.h"
#include "platform/vectors.h"

namespace {

// Enough for a whole buffer and its answer in one pump, few enough that a
// peer which never stops cannot keep the program from its keyboard.
constexpr int kEventsPerPump = 4096;

struct PortState {
  std::string path;
  bool open = false;
  // An event needs two consents: the port's IRQ unmasked here and, except for a loss, its bit set
  // in `ier`.
  bool masked = true;
  uint8_t ier = 0;
  // As serialBytesPerTick reads it: 9600 bps, 8 data bits, no parity, 2 stop bits.
  uint8_t lineByte = 0xE7;
  SerialFailure failure = kSerialFailureNone;
  std::string group;
  // The transmit holding register.
  bool holdingFull = false;
  uint8_t holding = 0;
  // The register has become empty and the program has not been told yet; pumpPort clears it when
  // it raises the event.
  bool transmitterEmptyPending = false;
  bool lost = false;         // the device has gone; reported once
  bool lostReported = false;
  DeviceLine *device = nullptr;
  // Virtual link.
  bool virtualLink = false;
  SerialPeer peer;
  bool paced = false;
  // Bytes moved each way on a virtual link since the clock showed `budgetTick`; they limit the
  // link only when `paced` is set.
  uint32_t budgetTick = 0;
  int sentThisTick = 0;
  int receivedThisTick = 0;
};

struct SerialState {
  std::array<PortState, 2> ports;
  uint32_t activity = 0;
  // One flag for both ports: a handler run for one port cannot start a pump of the other.
  bool pumping = false;
  SerialState() {
    ports[0].path = "/dev/ttyS0";
    ports[1].path = "/dev/ttyS1";
  }
};

SerialState serial;

// A number other than kSerialCom2 means the first port, so the index stays in range.
PortState *portOf(int port) { return &serial.ports[port == kSerialCom2 ? 1 : 0]; }

void raise(int port, const SerialEvent &event) { raiseInterrupt(serialPortVector(port), serialEventArgument(event)); }

void refreshBudget(PortState *state) {
  uint32_t now = clockTicks();
  // Tests for a different tick, not a later one, so a clock set back also starts a new budget.
  // Unused bytes are not carried over.
  if (now != state->budgetTick) {
    state->budgetTick = now;
    state->sentThisTick = 0;
    state->receivedThisTick = 0;
  }
}

// False leaves the byte in the holding register, and a later turn or pump offers it again. A
// virtual link without a receive callback swallows the byte as sent.
bool takeOutput(PortState *state) {
  if (state->virtualLink) {
    refreshBudget(state);
    if (state->paced && state->sentThisTick >= serialBytesPerTick(state->lineByte)) {
      return false;
    }
    ++state->sentThisTick;
    if (state->peer.receive != nullptr) {
      state->peer.receive(state->peer.context, state->holding);
    }
    return true;
  }
  return deviceWrite(state->device, state->holding, &state->lost);
}

bool takeInput(PortState *state, uint8_t *character, uint8_t *lineStatus) {
  *lineStatus = 0;
  if (state->virtualLink) {
    refreshBudget(state);
    if (state->peer.transmit == nullptr ||
        (state->paced && state->receivedThisTick >= serialBytesPerTick(state->lineByte))) {
      return false;
    }
    int value = state->peer.transmit(state->peer.context, lineStatus);
    // A negative value means the peer has nothing to send now, and it costs no budget.
    if (value < 0) {
      return false;
    }
    ++state->receivedThisTick;
    *character = static_cast<uint8_t>(value);
    return true;
  }
  return deviceRead(state->device, character, lineStatus, &state->lost);
}

// True when it raised an interrupt.
bool pumpPort(int port) {
  PortState *state = portOf(port);
  bool raised = false;
  // `open` is tested each turn because a handler raised below may close the port.
  for (int turn = 0; turn < kEventsPerPump && state->open; ++turn) {
    bool moved = false;
    // Sending comes before the mask test: a masked port still sends its byte, only the event
    // waits.
    if (state->holdingFull && !state->lost && takeOutput(state)) {
      state->holdingFull = false;
      state->transmitterEmptyPending = true;
      ++serial.activity;
      moved = true;
    }
    // After a loss nothing more is delivered. On a masked port the report waits for a pump that
    // finds it unmasked.
    if (state->lost) {
      if (!state->lostReported && !state->masked) {
        state->lostReported = true;
        SerialEvent event;
        event.lost = true;
        raise(port, event);
        raised = true;
      }
      return raised;
    }
    if (state->masked) {
      if (!moved) {
        return raised;
      }
      continue;
    }
    uint8_t character = 0;
    uint8_t lineStatus = 0;
    // Input is taken only when it can be delivered; otherwise it stays with the device or the
    // peer.
    if ((state->ier & kIerReceive) != 0 && takeInput(state, &character, &lineStatus)) {
      ++serial.activity;
      SerialEvent event;
      event.received = true;
      event.character = character;
      event.lineStatus = lineStatus;
      raise(port, event);
      raised = true;
      moved = true;
    }
    // Everything is tested again, since the receive handler may have closed or masked the port or
    // written a new byte.
    if (state->open && !state->masked && state->transmitterEmptyPending && !state->holdingFull &&
        (state->ier & kIerTransmitterEmpty) != 0) {
      // Cleared before the interrupt: the handler may enable the transmitter interrupt again,
      // which sets the flag, and clearing it afterwards would lose that event.
      state->transmitterEmptyPending = false;
      SerialEvent event;
      event.transmitterEmpty = true;
      raise(port, event);
      raised = true;
      moved = true;
    }
    if (!moved) {
      return raised;
    }
  }
  return raised;
}

// The BIOS send service waits for the holding register before it writes.
void flushHolding(int port) {
  // Sends the held byte without regard to the pace of a virtual link and without counting it in
  // the tick's budget.
  PortState *state = portOf(port);
  if (!state->holdingFull || state->lost) {
    return;
  }
  if (state->virtualLink) {
    if (state->peer.receive != nullptr) {
      state->peer.receive(state->peer.context, state->holding);
    }
  } else {
    deviceWriteNow(state->device, state->holding, &state->lost);
  }
  state->holdingFull = false;
  state->transmitterEmptyPending = true;
  ++serial.activity;
}

}  // namespace

// IRQ 3 and IRQ 4 of the PC, whose first eight IRQs start at vector 08h.
int serialPortVector(int port) { return port == kSerialCom2 ? 0x0B : 0x0C; }

// Character in bits 0..7, line status in 8..15, then one bit for each kind of event. 'A' (41h)
// received with line status 02h gives 10241h; serialEventOf takes it apart again.
int serialEventArgument(const SerialEvent &event) {
  return event.character | (event.lineStatus << 8) | (event.received ? 0x10000 : 0) |
         (event.transmitterEmpty ? 0x20000 : 0) | (event.lost ? 0x40000 : 0);
}

SerialEvent serialEventOf(int argument) {
  SerialEvent event;
  event.character = static_cast<uint8_t>(argument & 0xFF);
  event.lineStatus = static_cast<uint8_t>((argument >> 8) & 0xFF);
  event.received = (argument & 0x10000) != 0;
  event.transmitterEmpty = (argument & 0x20000) != 0;
  event.lost = (argument & 0x40000) != 0;
  return event;
}

int serialPortOpen(int port, uint8_t lineByte) {
  PortState *state = portOf(port);
  // Opened again within an exchange (after a line error): the device stays
  // held and its input is kept, for the sender's next call may be in it.
  if (state->open && !state->virtualLink && state->device != nullptr && !state->lost) {
    state->lineByte = lineByte;
    // A byte still waiting is dropped, and the caller must unmask the port and enable its
    // interrupts again.
    state->holdingFull = false;
    state->transmitterEmptyPending = true;
    state->masked = true;
    state->ier = 0;
    if (deviceProgram(state->device, lineByte) != 0) {
      // The call still returns 0; the loss shows in serialPortFailure and in the event of a later
      // pump.
      state->lost = true;
    }
    return 0;
  }
  serialPortClose(port);
  state->failure = kSerialFailureNone;
  state->group.clear();
  state->lineByte = lineByte;
  state->holdingFull = false;
  // The register starts out empty, so the first enabling of the transmitter interrupt brings an
  // event.
  state->transmitterEmptyPending = true;
  state->lost = false;
  state->lostReported = false;
  state->masked = true;
  state->ier = 0;
  if (state->virtualLink) {
    if (state->peer.lineSet != nullptr) {
      state->peer.lineSet(state->peer.context, lineByte);
    }
    state->open = true;
    return 0;
  }
  // When this fails the port stays closed, and the reason and group remain for serialPortFailure
  // and serialPortGroup.
  state->device = deviceOpen(state->path.c_str(), lineByte, &state->failure, &state->group);
  if (state->device == nullptr) {
    return -1;
  }
  state->open = true;
  return 0;
}

void serialPortClose(int port) {
  PortState *state = portOf(port);
  if (!state->open) {
    return;
  }
  if (!state->virtualLink && state->device != nullptr) {
    // A byte still held goes out to a device before it closes; on a virtual link it is dropped.
    if (state->holdingFull && !state->lost) {
      deviceWriteNow(state->device, state->holding, &state->lost);
    }
    deviceClose(state->device);
    state->device = nullptr;
  }
  state->open = false;
  state->masked = true;
  state->holdingFull = false;
}

void serialPortCloseAll() {
  serialPortClose(kSerialCom1);
  serialPortClose(kSerialCom2);
}

bool serialPortIsOpen(int port) { return portOf(port)->open; }
bool serialPortAnyOpen() { return serial.ports[0].open || serial.ports[1].open; }

bool serialPortDeviceOpen() {
  for (const PortState &state : serial.ports) {
    if (state.open && !state.virtualLink) {
      return true;
    }
  }
  return false;
}

SerialFailure serialPortFailure(int port) {
  PortState *state = portOf(port);
  if (state->open && state->lost) {
    return kSerialFailureGone;
  }
  return state->failure;
}

const char *serialPortPath(int port) {
  PortState *state = portOf(port);
  return state->virtualLink ? "virtual link" : state->path.c_str();
}

const char *serialPortGroup(int port) { return portOf(port)->group.c_str(); }

void serialPortInit(int port, uint8_t lineByte) {
  PortState *state = portOf(port);
  // On a closed port this is all that happens, and the next open replaces the byte with its own.
  state->lineByte = lineByte;
  if (!state->open) {
    return;
  }
  if (state->virtualLink) {
    if (state->peer.lineSet != nullptr) {
      state->peer.lineSet(state->peer.context, lineByte);
    }
  } else if (deviceProgram(state->device, lineByte) != 0) {
    state->lost = true;
  }
}

void serialPortSendNow(int port, uint8_t character) {
  PortState *state = portOf(port);
  if (!state->open || state->lost) {
    return;
  }
  // The waiting byte goes first, so the bytes keep the order in which the program wrote them.
  flushHolding(port);
  if (state->virtualLink) {
    if (state->peer.receive != nullptr) {
      state->peer.receive(state->peer.context, character);
    }
  } else {
    deviceWriteNow(state->device, character, &state->lost);
  }
  ++serial.activity;
}

void serialPortWriteData(int port, uint8_t character) {
  PortState *state = portOf(port);
  if (!state->open) {
    return;
  }
  // A second write before the first went out overwrites it, as on the chip.
  state->holding = character;
  state->holdingFull = true;
  state->transmitterEmptyPending = false;
}

bool serialPortHoldingEmpty(int port) { return !portOf(port)->holdingFull; }

bool serialPortDsr(int port) { return portOf(port)->open; }

void serialPortSetInterruptEnable(int port, uint8_t ier) {
  PortState *state = portOf(port);
  // Enabling the transmitter interrupt while the holding register is empty
  // raises it at once on an 8250; the driver starts its buffer that way.
  if ((ier & kIerTransmitterEmpty) != 0 && !state->holdingFull) {
    state->transmitterEmptyPending = true;
  }
  state->ier = ier;
}

void serialPortMaskIrq(int port, bool masked) { portOf(port)->masked = masked; }

void serialPortPause(int microseconds) {
  // With only virtual links open there is no wire to wait for, so the call returns at once.
  if (serialPortDeviceOpen() && microseconds > 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }
}

bool serialPortPump() {
  // A handler that polls the keyboard pumps again; the outer pump goes on.
  if (serial.pumping) {
    return false;
  }
  serial.pumping = true;
  bool raised = pumpPort(kSerialCom1);
  // The call stands left of `||` so that COM2 is pumped even when COM1 raised an interrupt.
  raised = pumpPort(kSerialCom2) || raised;
  serial.pumping = false;
  return raised;
}

void serialPortWaitInput(int64_t microseconds) {
  if (microseconds <= 0) {
    return;
  }
  struct pollfd fds[2];
  PortState *owners[2];
  int count = 0;
  // Rounded up: 1500 microseconds give 2 ms, and 1 gives 1 ms instead of a zero that would make
  // poll return at once.
  int milliseconds = static_cast<int>((microseconds + 999) / 1000);
  for (PortState &state : serial.ports) {
    if (!state.open || state.virtualLink || state.device == nullptr || state.lost) {
      continue;
    }
    // Only input that would be delivered may wake us, or a masked port
    // with a chatty peer would spin.
    short events = (!state.masked && (state.ier & kIerReceive) != 0) ? POLLIN : 0;
    if (state.holdingFull) {
      // The device's queue takes its room back without telling poll: try
      // the waiting byte again after a millisecond.
      milliseconds = 1;
    }
    fds[count].fd = deviceFd(state.device);
    fds[count].events = events;
    fds[count].revents = 0;
    owners[count] = &state;
    ++count;
  }
  if (count == 0) {
    // A virtual link has no descriptor that could wake us, so the whole time is slept.
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return;
  }
  if (poll(fds, static_cast<nfds_t>(count), milliseconds) > 0) {
    for (int i = 0; i < count; ++i) {
      // A hang-up that comes with POLLIN still has input to read, so the port is not marked lost
      // yet.
      if ((fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[i].revents & POLLIN) == 0) {
        owners[i]->lost = true;
      }
    }
  }
}

// Meant for comparing two readings: a difference says that bytes moved on either port in between.
uint32_t serialPortActivity() { return serial.activity; }

void serialSetDevicePath(int port, const char *path) {
  // A null or empty path keeps the present one; a new path counts from the next open that goes to
  // the device.
  if (path != nullptr && *path != 0) {
    portOf(port)->path = path;
  }
}

void serialAttachPeer(int port, const SerialPeer *peer, bool paced) {
  // Must come before `virtualLink` changes, because closing uses it to decide whether a device has
  // to be released.
  serialPortClose(port);
  PortState *state = portOf(port);
  state->virtualLink = peer != nullptr;
  // The callbacks are copied, so the caller's struct may go away, but what `context` points to
  // must last as long as the link.
  state->peer = peer != nullptr ? *peer : SerialPeer{};
  state->paced = paced;
}

int serialBytesPerTick(uint8_t lineByte) {
  static const int kBps[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  int bps = kBps[(lineByte >> 5) & 7];
  int dataBits = 5 + (lineByte & 3);
  int parityBits = (lineByte & 0x08) != 0 ? 1 : 0;
  int stopBits = (lineByte & 0x04) != 0 ? 2 : 1;
  // The leading 1 is the start bit. Line byte E7h gives 1 + 8 + 0 + 2 = 11 bits a character, and
  // 9600 / (11 * 18.2065) = 47.9, cut to 47 bytes a tick.
  int frame = 1 + dataBits + parityBits + stopBits;
  int perTick = static_cast<int>(bps / (frame * 18.2065));
  // At 110 bps the division gives 0, which would stop a paced link for good, so one byte a tick is
  // the least.
  return perTick < 1 ? 1 : perTick;
}

uint8_t serialPortLineByte(int port) { return portOf(port)->lineByte; }

// Makes an open port behave as if its device had gone; the program learns of it at a later pump.
void serialPeerLose(int port) {
  PortState *state = portOf(port);
  if (state->open) {
    state->lost = true;
  }
}

void resetSerialPorts() {
  // Closing comes first because the assignment below forgets the device pointers. It also restores
  // the default paths, detaches the peers and sets the activity count to 0.
  serialPortCloseAll();
  serial = SerialState{};
}
