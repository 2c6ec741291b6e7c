// What the window host, a module loaded at run time, calls in the program.
// Naming them here links them into pqdtool even where nothing else in it
// calls them, and pqdtool exports its symbols, so the module finds them all
// when it is loaded.  A call the window host makes that is missing here ends
// the window start with "undefined symbol", which the scenario tests catch.
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/serial.h"
#include "platform/video.h"

extern "C" __attribute__((used)) const void *const pqdWindowHostImports[] = {
    reinterpret_cast<const void *>(&hostInstall),
    reinterpret_cast<const void *>(&hostExit),
    reinterpret_cast<const void *>(&keyboardPush),
    reinterpret_cast<const void *>(&keyboardEmpty),
    reinterpret_cast<const void *>(&keyboardTypeUtf8),
    reinterpret_cast<const void *>(&mouseHostUpdate),
    reinterpret_cast<const void *>(&mouseHostSetPresent),
    reinterpret_cast<const void *>(&mouseDriverCursorShown),
    reinterpret_cast<const void *>(&serialPortAnyOpen),
    reinterpret_cast<const void *>(&videoMarkChanged),
    reinterpret_cast<const void *>(&videoTakeChanged),
    reinterpret_cast<const void *>(&videoFrameToRgb32),
};
