// The machine state both programs change at start and put back at the end:
// bit 5 of 0000:0500, interrupt 06h (a handler that only returns) and the
// critical-error handler of interrupt 24h, which stores the DOS
// critical-error code and answers ignore.
#pragma once
#include <cstdint>

// The code the last critical error reported (0 write-protected, 2 not ready,
// ...); callers set it to -1 before each file call.
extern int16_t criticalErrorCode;

void installCriticalErrorHandling();
void restoreCriticalErrorHandling();
