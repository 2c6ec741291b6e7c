// The serial line settings (parity, bit length, speed): kept in memory for
// the run only, changed on the SET HARDWARE PARAMETERS screen.
#pragma once
#include <cstdint>

struct LineParameters {
  int16_t parity = 3;     // 1 EVEN NUMBER, 2 ODD NUMBER, 3 NON PARITY
  int16_t bitLength = 2;  // 1 7 BIT, 2 8 BIT
  int16_t bps = 4;        // 1 1200, 2 2400, 3 4800, 4 9600
};
extern LineParameters lineParameters;
void resetLineParameters();

// The line byte for serialOpen: speed, parity, two stop bits, word length
// (0xE7 for the defaults).
uint8_t lineParameterByte();
uint8_t lineParameterByteOf(const LineParameters &parameters);

// The SET HARDWARE PARAMETERS screen; returns when the user leaves (SET
// stores the values shown, Esc or FUNCTION keeps the old ones).  The caller
// redraws its mode screen afterwards.  `calendarLayout` is true in CALENDAR;
// `cardDataPanel` while a card mode shows its data panel (its left part is
// covered too).
void runLineParameterScreen(bool calendarLayout, bool cardDataPanel = false);
