// The PC's two serial ports as the driver sees an 8250 UART behind the
// interrupt controller, in place of the hardware: the BIOS initialisation and
// send-character services, the data register, the interrupt enable register,
// the controller's mask bit, DSR.  Each port has one of two backends: a host
// device (termios) or a virtual link to an in-process peer under the virtual
// clock.  Interrupts are raised from the host pump, one event at a time, on
// the port's vector of the handler table (COM1 0Ch, COM2 0Bh).
#pragma once
#include <cstdint>

constexpr int kSerialCom1 = 0;  // BIOS port numbers
constexpr int kSerialCom2 = 1;
int serialPortVector(int port);

// Interrupt enable register bits.
constexpr uint8_t kIerReceive = 0x01;
constexpr uint8_t kIerTransmitterEmpty = 0x02;
// Line status bits (8250 layout) reported with a received character.
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrParity = 0x04;
constexpr uint8_t kLsrFraming = 0x08;
constexpr uint8_t kLsrBreak = 0x10;

// What one interrupt reports; the handler's argument packs it (see
// serialEventArgument).  `lost`: the device went away (an unplugged adapter,
// a closed pseudo-terminal); no further events come until the next open.
struct SerialEvent {
  bool received = false;
  bool transmitterEmpty = false;
  bool lost = false;
  uint8_t character = 0;
  uint8_t lineStatus = 0;
};
int serialEventArgument(const SerialEvent &event);
SerialEvent serialEventOf(int argument);

// Why a port cannot be used.
enum SerialFailure {
  kSerialFailureNone = 0,
  kSerialFailureNoDevice,    // no such device
  kSerialFailurePermission,  // the user may not open it
  kSerialFailureBusy,        // another program holds it
  kSerialFailureGone,        // it went away during the exchange
  kSerialFailureOther,       // not a terminal, or the line cannot be set
};

// Takes the port: the host device opened exclusively and locked, its line
// set from the BIOS line byte (speed, parity, stop bits, word length),
// stale input discarded.  On a port already open the line is set again and
// the device kept, input and all.  0, or -1 with serialPortFailure()
// telling why.
int serialPortOpen(int port, uint8_t lineByte);
// Gives the port back: pending output drained, line settings restored,
// lock released.  Harmless on a port that is not open.
void serialPortClose(int port);
void serialPortCloseAll();
bool serialPortIsOpen(int port);
bool serialPortAnyOpen();
// A host device (not a virtual link) is open: the clock must keep real time.
bool serialPortDeviceOpen();
SerialFailure serialPortFailure(int port);
// The device's host path, and for a permission failure the group that owns
// it (usually dialout); empty when unknown.
const char *serialPortPath(int port);
const char *serialPortGroup(int port);

// Interrupt 14h AH = 00h again on an open port (after a line error).
void serialPortInit(int port, uint8_t lineByte);
// Interrupt 14h AH = 01h: one character out now, outside the transmit flow.
void serialPortSendNow(int port, uint8_t character);
// The data register: the byte goes to the line; "transmitter empty" follows
// once the device has taken it.
void serialPortWriteData(int port, uint8_t character);
bool serialPortHoldingEmpty(int port);
bool serialPortDsr(int port);  // a device without modem lines counts as present
void serialPortSetInterruptEnable(int port, uint8_t ier);
// The interrupt controller's mask bit: no events while masked.
void serialPortMaskIrq(int port, bool masked);
// The driver's short pauses (CR, pause, LF): real time on a device, nothing
// on a virtual link, whose time moves only with the virtual clock.
void serialPortPause(int microseconds);

// Pump side: raises the interrupts that are due; true when it raised any
// (the program has work, so the host must not sleep in this pump).  With a
// device open the headless clock must not outrun real time;
// serialPortWaitInput sleeps until input arrives or the time has passed.
bool serialPortPump();
void serialPortWaitInput(int64_t microseconds);
// Bytes moved either way since start, so a host can tell an exchange that is
// still moving from one that has stalled.
uint32_t serialPortActivity();

// Host devices of COM1 and COM2 (defaults /dev/ttyS0, /dev/ttyS1).
void serialSetDevicePath(int port, const char *path);

// The virtual link.  A peer sees every byte the program puts on the line and
// offers the bytes it sends.  A paced link moves no more characters each way
// per timer tick than the line's speed allows, so an exchange takes the
// line's time in virtual time; an unpaced one moves them at once.
struct SerialPeer {
  void *context = nullptr;
  void (*receive)(void *context, uint8_t character) = nullptr;
  // The next character the peer puts on the line, or -1 for none now;
  // *lineStatus may carry an injected parity, framing or overrun error.
  int (*transmit)(void *context, uint8_t *lineStatus) = nullptr;
  // Called when the port is opened or its line programmed (a peer that
  // paces itself reads the speed from it).
  void (*lineSet)(void *context, uint8_t lineByte) = nullptr;
};
// nullptr: the port uses its host device again.
void serialAttachPeer(int port, const SerialPeer *peer, bool paced);
// Characters per timer tick at the speed and frame of a line byte.
int serialBytesPerTick(uint8_t lineByte);
// The line byte the port was last programmed with.
uint8_t serialPortLineByte(int port);
// A virtual link that loses its peer mid-exchange reports `lost`, as an
// unplugged adapter does.
void serialPeerLose(int port);

void resetSerialPorts();
