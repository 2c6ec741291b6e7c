#include "host/window_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char *kModuleName = "pqdtool-window.so";

// Where the module lies: beside the program (the build tree), or in the
// package's private library directory (/usr/lib/<multiarch>/pqdtool).  Never the current
// directory or a path from the environment, which would let anyone who can
// write there run code as the user.
std::string programDirectory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return "";
  }
  std::string exe(path, static_cast<size_t>(length));
  return exe.substr(0, exe.find_last_of('/') + 1);
}

}  // namespace

int startWindowHost(int scale) {
  const std::string directory = programDirectory();
  const std::string candidates[] = {directory + kModuleName,
                                    directory + "../lib/" PQD_LIBRARY_ARCH "/pqdtool/" + kModuleName};
  std::string failure;
  for (const std::string &path : candidates) {
    if (access(path.c_str(), R_OK) != 0) {
      continue;
    }
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      failure = dlerror();
      break;
    }
    auto start = reinterpret_cast<int (*)(int)>(dlsym(module, "pqdStartWindowHost"));
    if (start == nullptr) {
      failure = path + " is not pqdtool's window host";
      break;
    }
    return start(scale);
  }
  if (failure.empty()) {
    failure = "no " + std::string(kModuleName) + " beside " + directory;
  }
  std::fprintf(stderr, "pqdtool: cannot load the window host: %s\n(use --headless --script FILE without a display)\n",
               failure.c_str());
  return -1;
}
