// Between the port model and its host-device backend.
#pragma once
#include <cstdint>
#include <string>

#include "platform/serial.h"

struct DeviceLine;
struct termios;

// The settings a line byte gives a tty (a pseudo-terminal keeps only some
// of them: it is always eight bits without parity).
void deviceTermiosFor(uint8_t lineByte, termios *tio);

// Opens, locks and programs the device; nullptr with *failure set (and
// *group for a permission failure) when it cannot be had.
DeviceLine *deviceOpen(const char *path, uint8_t lineByte, SerialFailure *failure, std::string *group);
int deviceProgram(DeviceLine *line, uint8_t lineByte);
void deviceClose(DeviceLine *line);
// One received character and its line status; false when none is waiting.
// Sets *lost when the device has gone.
bool deviceRead(DeviceLine *line, uint8_t *character, uint8_t *lineStatus, bool *lost);
// Hands one character to the device when its output queue has room; false
// (nothing written) when it has not.  Sets *lost when the device has gone.
bool deviceWrite(DeviceLine *line, uint8_t character, bool *lost);
// Writes one character even when the queue is full (a link character);
// gives up after a short wait.
void deviceWriteNow(DeviceLine *line, uint8_t character, bool *lost);
int deviceFd(const DeviceLine *line);
