// DOS paths on the host: the current drive is the data directory, other
// drives exist only when mapped, and every existing part of a path is found
// whatever its case, so that files copied from old media keep working.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace {

constexpr int kDriveCount = 26;

struct DosPathState {
  std::string dataDirectory = ".";  // the process's current directory
  std::string drives[kDriveCount];  // host roots of the other drives; empty: no such drive
  char currentDrive = 'C';
};

DosPathState state;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasWildcard(const std::string &part) { return part.find_first_of("*?") != std::string::npos; }

bool sameNameIgnoringCase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (dosUpper(*a) != dosUpper(*b)) {
      return false;
    }
  }
  return *a == *b;
}

std::string join(const std::string &directory, const std::string &name) {
  if (!directory.empty() && directory.back() == '/') {
    return directory + name;
  }
  return directory + "/" + name;
}

// The name under which `name` exists in `directory`: itself when it exists as
// given, else the first (in byte order, so the choice is stable) entry that
// differs only in case.
bool findEntry(const std::string &directory, const std::string &name, std::string *found) {
  struct stat st;
  if (lstat(join(directory, name).c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  DIR *dir = opendir(directory.c_str());
  if (dir == nullptr) {
    return false;
  }
  bool any = false;
  while (const dirent *entry = readdir(dir)) {
    if (sameNameIgnoringCase(entry->d_name, name.c_str()) && (!any || *found > entry->d_name)) {
      *found = entry->d_name;
      any = true;
    }
  }
  closedir(dir);
  return any;
}

bool isDirectory(const std::string &hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const std::string *driveRoot(char letter) {
  letter = dosUpper(letter);
  if (letter < 'A' || letter > 'Z') {
    return nullptr;
  }
  if (letter == state.currentDrive) {
    return &state.dataDirectory;
  }
  const std::string &root = state.drives[letter - 'A'];
  return root.empty() ? nullptr : &root;
}

// Splits the part after the drive into names, resolving "." and ".." as DOS
// did, by the names alone.  False for ".." above the root or a name that
// DOS would not take.
bool splitParts(const char *path, std::vector<std::string> *parts) {
  std::string part;
  for (const char *p = path;; ++p) {
    if (*p != '\0' && !isSeparator(*p)) {
      part += *p;
      continue;
    }
    if (part == "..") {
      if (parts->empty()) {
        return false;
      }
      parts->pop_back();
    } else if (!part.empty() && part != ".") {
      if (part.find_first_not_of('.') == std::string::npos) {
        return false;  // "..." and longer mean nothing to DOS
      }
      // DOS ignores the dot of an empty extension ("NAME." is "NAME").
      if (part.back() == '.') {
        part.pop_back();
      }
      parts->push_back(part);
    }
    part.clear();
    if (*p == '\0') {
      return true;
    }
  }
}

}  // namespace

int dosMapPath(const char *dosPath, bool pattern, DosMappedPath *out) {
  if (dosPath == nullptr || *dosPath == '\0') {
    return kDosPathNotFound;
  }
  const std::string *root = nullptr;
  const char *rest = dosPath;
  if (((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z')) &&
      dosPath[1] == ':') {
    root = driveRoot(dosPath[0]);
    rest = dosPath + 2;
  } else {
    root = driveRoot(state.currentDrive);
  }
  if (root == nullptr) {
    return kDosPathNotFound;
  }

  // A search pattern is the text after the last separator, taken as it is.
  std::string directoryPart = rest;
  std::string patternPart;
  if (pattern) {
    size_t cut = directoryPart.find_last_of("\\/");
    patternPart = cut == std::string::npos ? directoryPart : directoryPart.substr(cut + 1);
    directoryPart.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  std::vector<std::string> parts;
  if (!splitParts(directoryPart.c_str(), &parts)) {
    return kDosPathNotFound;
  }

  std::string host = *root;
  std::string directory = host;
  std::string name;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = !pattern && i + 1 == parts.size();
    if (hasWildcard(parts[i])) {
      return kDosPathNotFound;
    }
    std::string found;
    if (!findEntry(host, parts[i], &found)) {
      if (!last) {
        return kDosPathNotFound;
      }
      found = parts[i];  // a new file takes the name as the program gave it
    }
    directory = host;
    host = join(host, found);
    name = found;
    if (!last && !isDirectory(host)) {
      return kDosPathNotFound;
    }
  }
  if (pattern) {
    directory = host;
    name = patternPart;
  }
  if (host.size() >= PATH_MAX) {
    return kDosPathNotFound;
  }
  out->host = host;
  out->directory = directory;
  out->name = name;
  return kDosOk;
}

int dosErrorFromErrno(int error, const std::string &hostPath) {
  switch (error) {
    case ENOENT: {
      size_t cut = hostPath.find_last_of('/');
      std::string parent = cut == std::string::npos ? "." : hostPath.substr(0, cut == 0 ? 1 : cut);
      return isDirectory(parent) ? kDosFileNotFound : kDosPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:     // DOS refuses a directory opened as a file with 5
    case ENOTEMPTY:  // and a rename over a directory
    case ETXTBSY:
    case ENOSPC:     // outside a write: the directory cannot take the name,
    case EDQUOT:     // which DOS reported as access denied
    case ENXIO:      // a FIFO no one reads, or a socket
      return kDosAccessDenied;
    case EEXIST:
      return kDosFileExists;
    case EBADF:
      return kDosInvalidHandle;
    default:
      return kDosGeneralFailure;
  }
}

char dosUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void dosSetDataDirectory(const char *hostDirectory) {
  state.dataDirectory = (hostDirectory == nullptr || *hostDirectory == '\0') ? "." : hostDirectory;
}

const char *dosDataDirectory() { return state.dataDirectory.c_str(); }

void dosMapDrive(char letter, const char *hostDirectory) {
  letter = dosUpper(letter);
  if (letter < 'A' || letter > 'Z') {
    return;
  }
  if (letter == state.currentDrive) {
    dosSetDataDirectory(hostDirectory);  // the current drive is the data directory
    return;
  }
  state.drives[letter - 'A'] = hostDirectory == nullptr ? "" : hostDirectory;
}

char dosCurrentDrive() { return state.currentDrive; }

int dosHostPath(const char *dosPath, char *hostPath, int size) {
  DosMappedPath mapped;
  int error = dosMapPath(dosPath, false, &mapped);
  if (error != kDosOk) {
    return error;
  }
  if (hostPath == nullptr || size <= 0 || mapped.host.size() >= static_cast<size_t>(size)) {
    return kDosPathNotFound;
  }
  std::memcpy(hostPath, mapped.host.c_str(), mapped.host.size() + 1);
  return kDosOk;
}

void resetDosPaths() { state = DosPathState{}; }
