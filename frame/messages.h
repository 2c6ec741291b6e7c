// Fatal exit, disk error reporting and the message boxes.
#pragma once
#include "screen/keys.h"

enum DiskErrorKind { kDiskOpen = 1, kDiskRead = 2, kDiskWrite = 3 };

[[noreturn]] void fatalExitNow(int code);
void fatalExit(int code);  // code 0 returns at once
// error: the DOS error code, 0 when the call reported success, -1 for a short write.
int reportDiskError(int error, int kind);
void showErrorBox(int number);
int showNotFoundBox(int number);

// The number of the last box shown (-1 none): lets tests see what the user saw.
extern int lastErrorBoxShown;
