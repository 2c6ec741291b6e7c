// The pieces every print job shares; nothing outside output/ includes this.
#pragma once
#include <cstdint>

constexpr int kPrintLineSize = 80;

bool printCancelled();
// Waits for a ready printer (Esc cancels), then two blank lines unless told
// otherwise.  0, or -1 when cancelled.
int startPrintJob(bool blankLines);
// Hands the last bytes to the printer and ends the job; `result` passes
// through unless the end fails.
int endPrintJob(int result);
// One line: `indent` spaces, the bytes (converted unless `raw`), CR LF.
// 0, or -1 when the job was cancelled while the printer refused a byte.
int printLine(int indent, const uint8_t *bytes, int length, bool raw = false);
int printText(int indent, const char *text);  // plain ASCII, not converted
int printBlankLines(int count);
