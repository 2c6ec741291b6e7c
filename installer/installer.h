// pqdinst: the menu of the five settings and the mouse line of AUTOEXEC.BAT.
#pragma once
#include "frame/settings.h"

// The installer's error texts, all 22 columns wide.
extern const char *const kInstallerNotReady;
extern const char *const kInstallerWriteProtect;
extern const char *const kInstallerWriteError;
extern const char *const kInstallerDiskFull;
extern const char *const kInstallerOpenError;
extern const char *const kInstallerReadError;

// The text that fits a failed call, from its DOS error and the code the
// critical-error handler left (-1 none); nullptr when the call really worked.
const char *installerOpenFailure();
const char *installerReadFailure(int error);
const char *installerWriteFailure(int error, bool shortWrite);

// Console output of the screen.
void writeAt(int row, int column, const char *text);
void clearScreen();

// Draws the screen with the choices read from PQD@SYS and lets the user
// change them until Esc (true) or the end of input (false).
bool runMenu(InstallerChoices *choices);

// Adds the mouse driver line to \AUTOEXEC.BAT when a mouse is chosen;
// nullptr, or the error text to end with.
const char *updateAutoexec(int mouseType, const char *prefix);
