#include "comm/serial_driver.h"

#include <cstdio>
#include <cstring>

#include "platform/serial.h"
#include "platform/vectors.h"

namespace {

constexpr int kLineBufferSize = 529;
constexpr int kLineLimit = kLineBufferSize - 1;
constexpr int kErrorLimit = 5;
constexpr int kConnectRetries = 5;
constexpr int kRepollTicks = 3;
constexpr int kAnswerTicks = 1092;  // 60 seconds
constexpr int kTimerTickVector = 0x1C;
// The pauses of the design were empty loops; these are their roles in time.
constexpr int kCallPauseMicroseconds = 2000;
constexpr int kErrorPauseMicroseconds = 5 * kCallPauseMicroseconds;

constexpr uint8_t kStateIdle = 0;
constexpr uint8_t kStateReceiving = 1;
constexpr uint8_t kStateSending = 0x80;
constexpr uint8_t kStatePaused = 0x82;
constexpr uint8_t kStateErrorReport = 0x84;

enum LengthState { kFirstDigit, kSecondDigit, kLengthDone };

struct DriverState {
  int port = kSerialCom1;
  uint8_t lineByte = 0xE7;
  uint16_t status = kSerialDone;
  uint8_t state = kStateIdle;
  uint16_t command = 0;
  uint8_t sendBuffer[kSendBufferSize] = {};
  // Transmit buffer.
  uint8_t transmit[kTransmitBufferSize] = {};
  int transmitLength = 0;
  int remaining = 0;
  int readPosition = 0;
  bool startPending = false;
  bool transmitterMarkedEmpty = false;
  // The record being received, from its start character on.
  uint8_t line[kLineBufferSize] = {};
  int lineCount = 0;
  bool recordActive = false;
  LengthState lengthState = kFirstDigit;
  uint8_t length = 0;
  int expected = 0;
  int digitIndex = 0;
  uint8_t type = 0;
  uint8_t sum = 0;
  uint8_t pendingNibble = 0;
  // Checked records of the block under way; a stashed block stays in front.
  uint8_t accumulation[kBlockBufferSize] = {};
  int accumulationStart = 0;
  int accumulationEnd = 0;
  uint8_t block[kBlockBufferSize] = {0xFF};
  bool blockReady = false;
  // A call answered and then a block completed before the caller, which
  // took the call's done, asked again: that block is still the caller's.
  bool callAnswered = false;
  bool blockAfterCall = false;
  bool calledSinceOpen = false;
  bool finishSent = false;
  bool stashPending = false;
  int stashEnd = 0;
  bool crSeen = false;
  // After an error answer nothing counts until the sender calls again: the
  // caller re-opens the port for that call, and the rest of the bad item
  // must not slip in as a block before it does.
  bool awaitingCall = false;
  bool awaitingAnswer = false;
  // Each item block owes its own acknowledgement: the one the caller holds
  // and the one stashed behind XOFF, so that two items back to back get
  // two acknowledgements.
  bool blockOwesAck = false;
  bool stashOwesAck = false;
  int errorCount = 0;
  int connectRetries = 0;
  int repollTimer = 0;  // 0: stopped
  int answerTimer = 0;
  bool tickInstalled = false;
  InterruptVector savedTick = {};
  InterruptVector savedTickDirect = {};
  char failureText[17] = "";
  char failureDetail[34] = "";
};

DriverState driver;

void sendLink(uint8_t character) {
  serialPortSendNow(driver.port, character);
  // The BIOS send leaves the modem control register without OUT2 on the
  // PC; the interrupt enable register is written again as after every send.
  serialPortSetInterruptEnable(driver.port, kIerReceive | kIerTransmitterEmpty);
}

void resetLineBuffer() {
  driver.lineCount = 0;
  driver.recordActive = false;
}

void tickHandler(int);

void installTickHandler() {
  if (!driver.tickInstalled) {
    setInterruptVector(kTimerTickVector, InterruptVector{tickHandler});
    driver.tickInstalled = true;
  }
}

void removeTickHandler() {
  if (driver.tickInstalled) {
    setInterruptVector(kTimerTickVector, driver.savedTick);
    driver.tickInstalled = false;
  }
}

void stopTimers() {
  driver.repollTimer = 0;
  driver.answerTimer = 0;
}

void sendCall() {
  sendLink(kLinkCr);
  serialPortPause(kCallPauseMicroseconds);
  sendLink(kLinkLf);
}

void timeOut() {
  copyVectorsIn(kTimerTickVector, 1, &driver.savedTickDirect);
  driver.tickInstalled = false;
  stopTimers();
  driver.awaitingAnswer = false;
  driver.status = kSerialTimeOut;
}

void tickHandler(int) {
  if (driver.repollTimer > 0 && --driver.repollTimer == 0) {
    if (--driver.connectRetries <= 0) {
      timeOut();
      return;
    }
    driver.repollTimer = kRepollTicks;
    sendCall();
    driver.awaitingAnswer = true;
  }
  if (driver.answerTimer > 0 && --driver.answerTimer == 0) {
    timeOut();
  }
}

void stopLink(uint8_t newState) {
  driver.status = kSerialStopped;
  driver.state = newState;
  serialPortMaskIrq(driver.port, true);
}

// A bad record or a line error: ? and XON ask the sender to call again;
// five in a row end the exchange.
void errorAnswer() {
  resetLineBuffer();
  // The sender calls again and sends the whole item; what came of this one
  // must not be joined to it.
  driver.accumulationEnd = driver.accumulationStart;
  if (++driver.errorCount >= kErrorLimit) {
    sendLink(kLinkAbort);
    driver.errorCount = 0;
    stopLink(kStateIdle);
    return;
  }
  sendLink(kLinkError);
  serialPortPause(kErrorPauseMicroseconds);
  sendLink(kLinkXon);
  driver.crSeen = false;
  driver.awaitingCall = true;
  driver.status = kSerialLineError;
}

void handOverBlock(bool item) {
  int start = driver.accumulationStart;
  int end = driver.accumulationEnd;  // the 0xFF after the last record
  if (driver.blockReady) {
    if (driver.stashPending) {
      // A sender that ignores XOFF: a second block would overwrite the first.
      driver.accumulationEnd = start;
      errorAnswer();
      return;
    }
    driver.stashPending = true;
    driver.stashOwesAck = item;
    driver.stashEnd = end;
    driver.accumulationStart = end + 1;
    driver.accumulationEnd = end + 1;
    sendLink(kLinkXoff);
  } else {
    std::memcpy(driver.block, driver.accumulation + start, static_cast<size_t>(end - start + 1));
    driver.blockReady = true;
    driver.blockOwesAck = item;
    driver.blockAfterCall = driver.callAnswered;
    driver.accumulationEnd = start;
  }
  driver.status = kSerialDone;
}

int hexValue(uint8_t character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

void recordChecked() {
  int length = driver.lineCount;
  // The record and its 0xFF must fit; a longer block is a bad record and
  // is dropped rather than written past the buffer.
  if (driver.accumulationEnd + length + 1 > kBlockBufferSize) {
    driver.accumulationEnd = driver.accumulationStart;
    errorAnswer();
    return;
  }
  std::memcpy(driver.accumulation + driver.accumulationEnd, driver.line, static_cast<size_t>(length));
  driver.accumulationEnd += length;
  driver.accumulation[driver.accumulationEnd] = 0xFF;
  resetLineBuffer();
  if (driver.type == 0x01 || driver.type == 0xFF) {
    if (driver.type == 0xFF) {
      serialPortMaskIrq(driver.port, true);
    }
    handOverBlock(driver.type == 0x01);
  }
  serialPortSetInterruptEnable(driver.port, kIerReceive | kIerTransmitterEmpty);
}

void recordDigit(uint8_t character) {
  int value = hexValue(character);
  if (driver.awaitingCall) {
    return;
  }
  if (!driver.recordActive) {
    // Hex digits with no record start: the start was lost on the line and
    // the record would vanish from its item.  Other bytes between records
    // are let pass, as is anything before the sender's call.
    if (value >= 0 && driver.calledSinceOpen) {
      errorAnswer();
    }
    return;
  }
  if (value < 0) {
    errorAnswer();
    return;
  }
  if (driver.lineCount >= kLineLimit) {
    driver.lineCount = kLineLimit - 1;  // the newest overwrites the end
  }
  driver.line[driver.lineCount++] = character;
  if (driver.lengthState == kFirstDigit) {
    driver.length = static_cast<uint8_t>(value << 4);
    driver.lengthState = kSecondDigit;
    return;
  }
  if (driver.lengthState == kSecondDigit) {
    driver.length = static_cast<uint8_t>(driver.length | value);
    driver.expected = driver.length * 2 + 8;
    driver.digitIndex = 0;
    driver.lengthState = kLengthDone;
    driver.sum = static_cast<uint8_t>(driver.sum + driver.length);
    return;
  }
  if (driver.digitIndex % 2 == 0) {
    driver.pendingNibble = static_cast<uint8_t>(value);
  }
  uint8_t byte = static_cast<uint8_t>((driver.pendingNibble << 4) | value);
  if (driver.digitIndex == 5) {
    driver.type = byte;
  }
  ++driver.digitIndex;
  --driver.expected;
  if (driver.expected >= 2 && driver.expected % 2 == 0) {
    driver.sum = static_cast<uint8_t>(driver.sum + byte);
  }
  if (driver.expected == 0) {
    if (byte == static_cast<uint8_t>(-driver.sum)) {
      recordChecked();
    } else {
      errorAnswer();
    }
  }
}

void startRecord() {
  if (driver.recordActive) {
    // A record cut short (a character lost on the line) must not vanish
    // silently from the item: it is a bad record.
    errorAnswer();
  }
  driver.line[0] = kRecordStart;
  driver.lineCount = 1;
  driver.recordActive = true;
  driver.lengthState = kFirstDigit;
  driver.type = 0;
  driver.sum = 0;
}

void receivingCharacter(uint8_t character) {
  switch (character) {
    case kLinkCr:
      driver.crSeen = true;
      return;
    case kLinkLf:
      if (driver.crSeen) {
        // The sender's call.
        sendLink(kLinkXon);
        resetLineBuffer();
        // A sender that calls again starts its item again.
        driver.accumulationEnd = driver.accumulationStart;
        driver.awaitingCall = false;
        driver.callAnswered = true;
        driver.calledSinceOpen = true;
        driver.blockReady = false;
        driver.status = kSerialDone;
        driver.errorCount = 0;
      }
      driver.crSeen = false;
      return;
    case kRecordStart:
      if (!driver.awaitingCall) {
        startRecord();
      }
      return;
    case kLinkStop:
    case kLinkAbort:
      driver.status = kSerialStopped;
      serialPortMaskIrq(driver.port, true);
      return;
    default:
      recordDigit(character);
  }
}

void xonReceived() {
  if (!driver.awaitingAnswer) {
    return;
  }
  driver.awaitingAnswer = false;
  if (driver.state == kStatePaused) {
    driver.state = kStateSending;
    driver.transmitterMarkedEmpty = true;
    return;
  }
  removeTickHandler();
  driver.repollTimer = 0;
  resetLineBuffer();
  if (driver.state == kStateErrorReport) {
    driver.state = kStateSending;
    driver.status = kSerialResendAsked;
  } else if ((driver.command & 0x02) != 0) {
    // Resume from the start of the record under way.
    while (driver.readPosition > 0 && driver.transmit[driver.readPosition] != kRecordStart) {
      --driver.readPosition;
      ++driver.remaining;
    }
    driver.transmitterMarkedEmpty = true;
  } else {
    driver.status = kSerialDone;
  }
}

void sendingCharacter(uint8_t character) {
  switch (character) {
    case kLinkXon:
      xonReceived();
      return;
    case kLinkXoff:
      if (driver.state == kStatePaused) {
        return;
      }
      if (driver.remaining > 0) {
        driver.status = kSerialBusy;
      }
      driver.awaitingAnswer = true;
      driver.state = kStatePaused;
      return;
    case kLinkStop:
    case kLinkAbort:
      stopLink(kStateIdle);
      return;
    case kLinkAck:
      if (driver.remaining == 0) {
        driver.status = kSerialDone;
        removeTickHandler();
        stopTimers();
      }
      return;
    case kLinkError:
      driver.state = kStateErrorReport;
      driver.awaitingAnswer = true;
      return;
    default:
      // Noise while we send is no record of the peer's: nothing to answer.
      return;
  }
}

bool firstRecordIsExchangeEnd() {
  return driver.transmitLength >= 9 && driver.transmit[7] == 'F' && driver.transmit[8] == 'F';
}

void transmitPart() {
  driver.startPending = false;
  if (driver.state == kStatePaused || driver.remaining == 0 || !serialPortHoldingEmpty(driver.port)) {
    return;
  }
  serialPortWriteData(driver.port, driver.transmit[driver.readPosition++]);
  if (--driver.remaining == 0) {
    if (firstRecordIsExchangeEnd()) {
      driver.status = kSerialDone;
    } else {
      driver.answerTimer = kAnswerTicks;
      installTickHandler();
    }
  }
}

void portLost() {
  std::snprintf(driver.failureText, sizeof driver.failureText, "%s", "PORT LOST !     ");
  std::snprintf(driver.failureDetail, sizeof driver.failureDetail, "%s", serialPortPath(driver.port));
  driver.status = kSerialPortFailure;
  driver.state = kStateIdle;
  driver.awaitingAnswer = false;
  stopTimers();
  removeTickHandler();
  serialPortMaskIrq(driver.port, true);
}

void serialInterrupt(int argument) {
  SerialEvent event = serialEventOf(argument);
  if (event.lost) {
    portLost();
    return;
  }
  driver.transmitterMarkedEmpty = event.transmitterEmpty;
  if (event.received) {
    if ((event.lineStatus & (kLsrOverrun | kLsrParity | kLsrFraming)) != 0) {
      serialPortInit(driver.port, driver.lineByte);
      serialPortSetInterruptEnable(driver.port, kIerReceive | kIerTransmitterEmpty);
      if (driver.state == kStateReceiving) {
        errorAnswer();
      }
      // A garbled character while we send is lost; the peer's answer or
      // the answer timer decides what happens.
    } else if (driver.state == kStateReceiving) {
      receivingCharacter(event.character);
    } else {
      sendingCharacter(event.character);
    }
  }
  if (driver.transmitterMarkedEmpty) {
    transmitPart();
  }
}

void describeOpenFailure() {
  const char *path = serialPortPath(driver.port);
  const char *text = "PORT ERROR !    ";
  char detail[80];
  std::snprintf(detail, sizeof detail, "%s", path);
  switch (serialPortFailure(driver.port)) {
    case kSerialFailureNoDevice: text = "NO SUCH PORT !  "; break;
    case kSerialFailureBusy: text = "PORT IN USE !   "; break;
    case kSerialFailureGone: text = "PORT LOST !     "; break;
    case kSerialFailurePermission:
      text = "PORT NO ACCESS !";
      std::snprintf(detail, sizeof detail, "JOIN GROUP %s, LOG IN AGAIN",
                    *serialPortGroup(driver.port) != 0 ? serialPortGroup(driver.port) : "dialout");
      break;
    default: break;
  }
  std::snprintf(driver.failureText, sizeof driver.failureText, "%s", text);
  size_t length = std::strlen(detail);
  size_t room = sizeof driver.failureDetail - 1;
  // A long path keeps its end, the part that names the device.
  const char *shown = length > room ? detail + (length - room) : detail;
  std::memcpy(driver.failureDetail, shown, std::strlen(shown) + 1);
}

}  // namespace

int serialOpen(int port, uint8_t lineByte) {
  removeTickHandler();
  DriverState fresh;
  std::memcpy(fresh.sendBuffer, driver.sendBuffer, sizeof fresh.sendBuffer);
  driver = fresh;
  driver.port = port == 2 ? kSerialCom2 : kSerialCom1;
  driver.lineByte = lineByte;
  if (serialPortOpen(driver.port, lineByte) != 0) {
    describeOpenFailure();
    driver.status = kSerialPortFailure;
    return -1;
  }
  serialPortSetInterruptEnable(driver.port, kIerReceive | kIerTransmitterEmpty);
  setInterruptVector(serialPortVector(driver.port), InterruptVector{serialInterrupt});
  resetLineBuffer();
  driver.savedTick = getInterruptVector(kTimerTickVector);
  copyVectorsOut(kTimerTickVector, 1, &driver.savedTickDirect);
  serialPortMaskIrq(driver.port, false);
  return 0;
}

void serialCommand(uint16_t command) {
  driver.command = command;
  if (driver.state != kStatePaused) {
    driver.state = kStateSending;
  }
  if (command == kCommandConnect) {
    driver.status = kSerialBusy;
    sendCall();
    driver.awaitingAnswer = true;
    serialPortSetInterruptEnable(driver.port, kIerReceive | kIerTransmitterEmpty);
    driver.connectRetries = kConnectRetries;
    driver.repollTimer = kRepollTicks;
    driver.answerTimer = 0;
    installTickHandler();
    return;
  }
  if (command == kCommandSendBuffer) {
    driver.status = kSerialBusy;
    int length = 0;
    while (length < kTransmitBufferSize && driver.sendBuffer[length] != 0xFF) {
      driver.transmit[length] = driver.sendBuffer[length];
      ++length;
    }
    driver.transmitLength = length;
    driver.remaining = length;
    driver.readPosition = 0;
    if (driver.state != kStatePaused) {
      if (serialPortHoldingEmpty(driver.port) && serialPortDsr(driver.port)) {
        driver.startPending = false;
        // Enabling the interrupt with the holding register empty raises it:
        // the interrupt sends the first byte.
        serialPortSetInterruptEnable(driver.port, kIerReceive | kIerTransmitterEmpty);
      } else {
        driver.startPending = true;
      }
    }
    return;
  }
  if (command == kCommandFinishStop || command == kCommandFinishAbort) {
    sendLink(command == kCommandFinishStop ? kLinkStop : kLinkAbort);
    driver.finishSent = true;
    driver.state = kStateIdle;
    serialPortMaskIrq(driver.port, true);
    driver.status = kSerialDone;
    removeTickHandler();
    stopTimers();
    resetLineBuffer();
  }
}

void serialNextBlock() {
  driver.state = kStateReceiving;
  driver.callAnswered = false;
  if (driver.blockReady && driver.blockAfterCall) {
    driver.blockAfterCall = false;
    driver.status = kSerialDone;
    return;
  }
  driver.blockAfterCall = false;
  driver.status = kSerialBusy;
  driver.blockReady = false;
  driver.blockOwesAck = false;
  // The caller has the block it was given; an answered call alone leaves
  // no block behind to be read a second time.
  driver.block[0] = 0xFF;
  if (driver.stashPending) {
    std::memcpy(driver.block, driver.accumulation, static_cast<size_t>(driver.stashEnd + 1));
    int rest = driver.accumulationEnd - driver.accumulationStart;
    std::memmove(driver.accumulation, driver.accumulation + driver.accumulationStart, static_cast<size_t>(rest + 1));
    driver.accumulationStart = 0;
    driver.accumulationEnd = rest;
    driver.stashPending = false;
    driver.blockReady = true;
    driver.blockOwesAck = driver.stashOwesAck;
    driver.stashOwesAck = false;
    sendLink(kLinkXon);
    driver.status = kSerialDone;
  }
}

void serialAckItem() {
  if (driver.blockOwesAck) {
    sendLink(kLinkAck);
    driver.blockOwesAck = false;
  }
}

void serialClose() {
  removeTickHandler();
  stopTimers();
  serialPortMaskIrq(driver.port, true);
  serialPortClose(driver.port);
  driver.state = kStateIdle;
}

uint16_t serialStatus() { return driver.status; }
void serialClearStatus() { driver.status = kSerialDone; }

bool serialFinishSent() { return driver.finishSent; }
uint8_t *serialSendBuffer() { return driver.sendBuffer; }
const uint8_t *serialBlock() { return driver.block; }
const char *serialFailureText() { return driver.failureText; }
const char *serialFailureDetail() { return driver.failureDetail; }
int serialDriverState() { return driver.state; }

void resetSerialDriver() {
  removeTickHandler();
  serialPortClose(driver.port);
  driver = DriverState{};
}
