// The window host's entry when it is loaded as a module of its own
// (pqdtool-window.so): the one name pqdtool looks up in it.
#include "host/sdl/sdl_host.h"

extern "C" __attribute__((visibility("default"))) int pqdStartWindowHost(int scale) { return startSdlHost(scale); }
