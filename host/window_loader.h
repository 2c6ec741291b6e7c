// The window host, loaded at run time: SDL2 and the libraries behind it are
// mapped only when a window is opened, so a headless or scripted run starts
// without them.
#pragma once

// Opens the window (startSdlHost in the module).  0, or -1 with a message
// on stderr when the module cannot be loaded or no window can be opened.
int startWindowHost(int scale);
