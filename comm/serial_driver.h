// The link layer to the organizer: one serial port driven under interrupt,
// the single-character link protocol (XON/XOFF, acknowledgement, error
// report, stop, abort), record framing and checking, and the time-outs on the
// timer tick.  Transmit and receive call the operations below and then poll
// the status word, reading the keyboard for Esc between polls.
#pragma once
#include <cstdint>

// Status word.
constexpr uint16_t kSerialBusy = 0x8000;
constexpr uint16_t kSerialDone = 0;
constexpr uint16_t kSerialStopped = 0x80;      // stop or abort received, or five bad records
constexpr uint16_t kSerialLineError = 0x83;    // a bad record was answered with ? and XON
constexpr uint16_t kSerialResendAsked = 0x3F;  // the organizer reported a bad record
constexpr uint16_t kSerialTimeOut = 0xFF;
// The host's device could not be opened or went away during the exchange:
// serialFailureText() says why.  The exchange ends with that message.
constexpr uint16_t kSerialPortFailure = 0x90;

// Command word of serialCommand.
constexpr uint16_t kCommandConnect = 1;
constexpr uint16_t kCommandSendBuffer = 2;
constexpr uint16_t kCommandFinishStop = 0x80;
constexpr uint16_t kCommandFinishAbort = 0x81;

// Link characters.
constexpr uint8_t kLinkXon = 0x11;
constexpr uint8_t kLinkXoff = 0x13;
constexpr uint8_t kLinkAck = 0x23;    // '#'
constexpr uint8_t kLinkError = 0x3F;  // '?'
constexpr uint8_t kLinkStop = 0x21;   // '!'
constexpr uint8_t kLinkAbort = 0x22;  // '"'
constexpr uint8_t kLinkCr = 0x0D;
constexpr uint8_t kLinkLf = 0x0A;
constexpr uint8_t kRecordStart = 0x3A;  // ':'

constexpr int kTransmitBufferSize = 1030;
constexpr int kSendBufferSize = kTransmitBufferSize + 1;  // records, then 0xFF
constexpr int kBlockBufferSize = 5126;

// port: the communication port setting (2 COM2, any other value COM1);
// lineByte: lineParameterByte().  Clears every flag, counter and buffer and
// takes the port for this exchange.  0, or -1 with the status set to
// kSerialPortFailure when the host's device cannot be had.
int serialOpen(int port, uint8_t lineByte);
// Connect, send the send buffer, or finish with the stop or abort character.
void serialCommand(uint16_t command);
// Asks for the next received block (or the sender's call); status busy until
// it is in serialBlock().
void serialNextBlock();
// Sends the acknowledgement of the item block the caller holds, once.
void serialAckItem();
// Gives the device back (its line settings as they were, the lock released).
// Every exchange ends with it; restoreSerialVectors() calls it too.
void serialClose();

uint16_t serialStatus();
void serialClearStatus();
// Records followed by 0xFF, filled by the sender before kCommandSendBuffer.
uint8_t *serialSendBuffer();
// The last complete block received: its records, then 0xFF.
const uint8_t *serialBlock();

// After kSerialPortFailure: the message for the progress window (16
// characters, in the style of "TRANSMIT ERROR !") and a second line that
// names the device or the fix (at most 33 characters, may be empty).
const char *serialFailureText();
const char *serialFailureDetail();

// Whether the stop or abort character went down the line since serialOpen:
// an exchange ended before the organizer called has no one to tell.
bool serialFinishSent();

// Driver state, for tests: 0 idle, 1 receiving, 0x80 sending, 0x82 paused by
// XOFF, 0x84 error report received.
int serialDriverState();
void resetSerialDriver();
