/*
 * Looks for a module at paths built from the running executable's location, loads the first
 * readable one and hands back only its entry symbol.
 */
#include "platform/private_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {

std::string programDirectory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return "";
  }
  // readlink writes no terminating zero, so the length bounds the string.
  std::string exe(path, static_cast<size_t>(length));
  // The slash stays, so names append directly: /usr/bin/pqdtool gives /usr/bin/.
  return exe.substr(0, exe.find_last_of('/') + 1);
}

}  // namespace

void *openPrivateModule(const char *name, const char *entry, std::string *failure) {
  const std::string directory = programDirectory();
  const std::string candidates[] = {directory + name,
                                    directory + "../lib/" PQD_LIBRARY_ARCH "/pqdtool/" + name};
  for (const std::string &path : candidates) {
    if (access(path.c_str(), R_OK) != 0) {
      continue;
    }
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A readable candidate that fails to load ends the search; the next is not tried.
    if (module == nullptr) {
      *failure = dlerror();
      return nullptr;
    }
    void *symbol = dlsym(module, entry);
    if (symbol == nullptr) {
      *failure = path + " is not pqdtool's " + name;
    }
    return symbol;
  }
  *failure = "no " + std::string(name) + " beside " + directory;
  return nullptr;
}
