/*
 * Calls the window host through a pointer looked up by name, whose type must match
 * pqdStartWindowHost; a failed lookup ends in a message and -1.
 */
#include "host/window_loader.h"

#include <cstdio>
#include <string>

#include "platform/private_module.h"

int startWindowHost(int scale) {
  std::string failure;
  auto start = reinterpret_cast<int (*)(int)>(openPrivateModule("pqdtool-window.so", "pqdStartWindowHost", &failure));
  if (start != nullptr) {
    return start(scale);
  }
  std::fprintf(stderr, "pqdtool: cannot load the window host: %s\n(use --headless --script FILE without a display)\n",
               failure.c_str());
  return -1;
}
