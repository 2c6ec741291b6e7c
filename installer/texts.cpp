#include "frame/critical.h"
#include "installer/installer.h"
#include "platform/console.h"
#include "platform/dos.h"

#include <cstdio>

const char *const kInstallerNotReady = "NOT READY ERROR !!    ";
const char *const kInstallerWriteProtect = "WRITE PROTECT ERROR !!";
const char *const kInstallerWriteError = "WRITE ERROR !!        ";
const char *const kInstallerDiskFull = "DISK FULL !!          ";
const char *const kInstallerOpenError = "OPEN ERROR !!         ";
const char *const kInstallerReadError = "READ ERROR !!         ";

const char *installerOpenFailure() {
  if (criticalErrorCode == kCriticalNotReady) {
    return kInstallerNotReady;
  }
  if (criticalErrorCode == kCriticalWriteProtect) {
    return kInstallerWriteProtect;
  }
  return kInstallerOpenError;
}

// After an ignored critical error DOS reports success for reads and writes
// that never reached the disk; trusting them would lose the user's file.
const char *installerReadFailure(int error) {
  if (criticalErrorCode == kCriticalNotReady) {
    return kInstallerNotReady;
  }
  if (criticalErrorCode == kCriticalWriteProtect) {
    return kInstallerWriteProtect;
  }
  if (criticalErrorCode != -1 || error != kDosOk) {
    return kInstallerReadError;
  }
  return nullptr;
}

const char *installerWriteFailure(int error, bool shortWrite) {
  if (shortWrite) {
    return kInstallerDiskFull;
  }
  if (criticalErrorCode == kCriticalWriteProtect) {
    return kInstallerWriteProtect;
  }
  if (error != kDosOk) {
    return kInstallerWriteError;
  }
  if (criticalErrorCode == kCriticalNotReady) {
    return kInstallerNotReady;
  }
  return criticalErrorCode != -1 ? kInstallerWriteError : nullptr;
}

void writeAt(int row, int column, const char *text) {
  char position[24];
  std::snprintf(position, sizeof position, "\x1b[%d;%dH", row, column);
  consoleWrite(position);
  consoleWrite(text);
}

// ANSI.SYS also homes the cursor on a clear; a VT100 terminal needs to be told.
void clearScreen() { consoleWrite("\x1b[2J\x1b[H"); }
