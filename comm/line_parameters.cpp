/*
 * Holds the line settings in use and packs them into the line byte, taking NON, 9600 or 8 BIT for
 * a value out of range.
 */
#include "comm/line_parameters.h"

LineParameters lineParameters;

void resetLineParameters() { lineParameters = LineParameters{}; }

uint8_t lineParameterByteOf(const LineParameters &parameters) {
  static const int kParityCodes[] = {3, 1, 0};  // EVEN, ODD, NON
  int parity = parameters.parity >= 1 && parameters.parity <= 3 ? kParityCodes[parameters.parity - 1] : 0;
  int bps = parameters.bps >= 1 && parameters.bps <= 4 ? parameters.bps : 4;
  int bits = parameters.bitLength == 1 ? 2 : 3;
  // The defaults give (4 + 3) * 32 + 0 * 8 + 4 + 3 = 231, or 0xE7.
  return static_cast<uint8_t>((bps + 3) * 32 + parity * 8 + 4 + bits);
}

uint8_t lineParameterByte() { return lineParameterByteOf(lineParameters); }
