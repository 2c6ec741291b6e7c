// The program: start-up, the mode loop and shut-down.  The host calls it once
// after it has set up the platform; it returns only through hostExit.
#pragma once

[[noreturn]] void pqdtoolMain();

// Until a mode has its own screens, choosing it runs this: the icon stays
// highlighted and the bar shows page 2 until another mode is chosen.
void runPlaceholderMode();
