/*
 * Settles on a per-user data directory and makes it: prepareDesktopDataDirectory gathers the
 * environment's values, desktopDataDirectory turns them into a path without touching the disk, and
 * makePrivateDirectories creates that path.
 */
#include "platform/data_home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool isAbsolute(const char *path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string desktopDataDirectory(const char *xdgDataHome, const char *home) {
  if (isAbsolute(xdgDataHome)) {
    return std::string(xdgDataHome) + "/pqdtool";
  }
  if (isAbsolute(home)) {
    return std::string(home) + "/.local/share/pqdtool";
  }
  return "";
}

int makePrivateDirectories(const std::string &directory) {
  // Searching from 1 skips the root slash: /a/b makes /a, then, once find gives npos, the whole
  // /a/b.
  for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    std::string prefix = directory.substr(0, slash);
    // Directories that already exist pass and keep their mode.
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      return errno;
    }
    if (slash == std::string::npos) {
      break;
    }
  }
  // mkdir reports EEXIST for a plain file too, so the last name is checked; stat accepts a link to
  // a directory.
  struct stat status;
  if (stat(directory.c_str(), &status) != 0) {
    return errno;
  }
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

std::string prepareDesktopDataDirectory(std::string *problem) {
  const char *home = std::getenv("HOME");
  // A relative HOME is replaced as well, not just a missing one.
  if (!isAbsolute(home)) {
    const passwd *entry = getpwuid(getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  std::string directory = desktopDataDirectory(std::getenv("XDG_DATA_HOME"), home);
  if (directory.empty()) {
    *problem = "no home directory for the desktop's data: set HOME or XDG_DATA_HOME";
    return "";
  }
  if (int error = makePrivateDirectories(directory)) {
    *problem = "cannot create the data directory " + directory + ": " + std::strerror(error);
    return "";
  }
  return directory;
}
