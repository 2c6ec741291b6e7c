// The window host: one SDL2 window, keys and mouse in, the picture out.
#pragma once

// 0, or -1 with a message on stderr when no window can be opened.
int startSdlHost(int scale);
