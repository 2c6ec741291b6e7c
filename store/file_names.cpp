// The names of the data set's files, all built from one base name.
#include "store/file_names.h"

#include <cstdio>
#include <cstring>

DataSetNames dataSetNames;

namespace {

constexpr const char *kExtensions[kDataSetFileCount] = {"TEL", "TMK", "BSI", "BMK", "MEM",
                                                        "MMK", "SCH", "SMK", "CAL"};

// The base name holds at most kBaseNameLimit characters, so BASE.EXT always
// fits its slot with the NUL.
void joinName(char *slot, const char *extension) {
  // The bounded length keeps the extension inside the slot even if the base name lacks its NUL.
  const size_t length = strnlen(dataSetNames.baseName, kBaseNameLimit);
  std::memcpy(slot, dataSetNames.baseName, length);
  slot[length] = '.';
  std::memcpy(slot + length + 1, extension, 4);  // three letters and the NUL
}

void buildPaths() {
  for (int k = 0; k < kDataSetFileCount; ++k) {
    joinName(dataSetNames.paths[k], kExtensions[k]);
  }
  joinName(dataSetNames.titlePath, "NAM");
}

bool fits(const char *baseName) {
  const size_t length = std::strlen(baseName);
  return length > 0 && length <= static_cast<size_t>(kBaseNameLimit);
}

}  // namespace

void resetDataSetNames() {
  dataSetNames = DataSetNames{};
  buildPaths();
}

// A refused name changes nothing. An accepted one first saves the current name, one step deep:
// after A, B and C, restorePreviousBaseName() brings back B, and calling it again still gives B.
// The paths must be rebuilt after each change, since they are stored and not derived on request.
int setDataSetBaseName(const char *baseName) {
  if (baseName == nullptr || !fits(baseName)) {
    return -1;
  }
  std::memcpy(dataSetNames.previousBaseName, dataSetNames.baseName, kDataSetPathSize);
  std::snprintf(dataSetNames.baseName, kDataSetPathSize, "%s", baseName);
  buildPaths();
  return 0;
}

void restorePreviousBaseName() {
  std::memcpy(dataSetNames.baseName, dataSetNames.previousBaseName, kDataSetPathSize);
  buildPaths();
}

const char *dataSetPath(int file) {
  // joinName() writes at least the dot, so an empty first path means that the paths were never
  // built.
  if (dataSetNames.paths[0][0] == '\0') {
    buildPaths();
  }
  if (file < 0 || file >= kDataSetFileCount) {
    // An unknown file number gives an empty string, never null, so callers may use the result as
    // text.
    return "";
  }
  return dataSetNames.paths[file];
}

const char *titleFilePath() {
  if (dataSetNames.titlePath[0] == '\0') {
    buildPaths();
  }
  return dataSetNames.titlePath;
}

// Cuts the typed text into drive, directory and file name, then joins them without the extension:
// C:\DATA\WORK.TEL gives "C:", "\DATA\" and "WORK". The caller's buffer is written only after
// every check has passed; on -1 it is as it was.
int baseNameFromTyped(const char *typed, char *baseName, int size) {
  char name[kDataSetPathSize * 2] = {};
  std::snprintf(name, sizeof name, "%s", typed);
  if (char *dot = std::strchr(name, '.')) {
    *dot = '\0';
  }
  // Drive.
  char drive[3] = {};
  const char *rest = name;
  if (name[0] != '\0' && name[1] == ':') {
    drive[0] = name[0];
    drive[1] = ':';
    rest = name + 2;
  }
  // Directory: up to the last backslash; a run of leading backslashes is the root.
  const char *lastSlash = std::strrchr(rest, '\\');
  char directory[kDataSetPathSize * 2] = {};
  const char *file = rest;
  if (lastSlash != nullptr) {
    const char *from = rest;
    // Stops on the last backslash of a leading run, so \\\WORK becomes \WORK.
    while (from[0] == '\\' && from[1] == '\\') {
      ++from;
    }
    // The extra 1 keeps the closing backslash, which the final join relies on as its separator.
    const size_t length = static_cast<size_t>(lastSlash - from) + 1;
    if (from <= lastSlash) {
      std::memcpy(directory, from, length);
    } else {
      directory[0] = '\\';  // only backslashes: the root
    }
    file = lastSlash + 1;
  }
  char fileName[kFileNamePartLimit + 1] = {};
  std::snprintf(fileName, sizeof fileName, "%.*s", kFileNamePartLimit, file);
  // Nothing after the drive or the last backslash, as in C: or \DATA\, names no file.
  if (fileName[0] == '\0') {
    return -1;
  }
  char result[kDataSetPathSize * 3] = {};
  std::snprintf(result, sizeof result, "%s%s%s", drive, directory, fileName);
  // A file part that is too long was shortened above, but a whole name that is too long is
  // refused; >= leaves room for the NUL.
  if (!fits(result) || static_cast<int>(std::strlen(result)) >= size) {
    return -1;
  }
  std::snprintf(baseName, size, "%s", result);
  return 0;
}
