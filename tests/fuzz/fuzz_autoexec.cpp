// Fuzzing pqdinst's update of AUTOEXEC.BAT: any file and any prefix must be
// read and written back without reading outside a buffer; what the file held
// is all still there, the mouse line is in it once it was added, and a file
// that already named the driver stays exactly as it was.
//
// Input: byte 0 the mouse type (bits 0-1, 4 none) and the prefix's length
// (bits 2-4, taken from the bytes after it); then the file.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "installer/installer.h"
#include "platform/dos.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

std::string directory;

using fuzzfiles::check;

std::string readBack(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string upper(std::string text) {
  for (char &c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) {
    return 0;
  }
  if (directory.empty()) {
    directory = fuzzfiles::makeDirectory("/tmp/pqd-fuzz-autoexec-XXXXXX");
  }
  const int mouseType = (data[0] & 3) + 1;
  size_t prefixLength = (data[0] >> 2) & 7;
  if (prefixLength > size - 1) {
    prefixLength = size - 1;
  }
  std::string prefix(reinterpret_cast<const char *>(data + 1), prefixLength);
  // A NUL ends the command-line argument it stands for.
  prefix = prefix.substr(0, prefix.find('\0'));
  const std::string before(reinterpret_cast<const char *>(data + 1 + prefixLength), size - 1 - prefixLength);
  resetDos();
  dosSetDataDirectory(directory.c_str());
  fuzzfiles::writeFile(directory, "AUTOEXEC.BAT", reinterpret_cast<const uint8_t *>(before.data()), before.size());

  const char *failure = updateAutoexec(mouseType, prefix.c_str());
  check(failure == nullptr);
  const std::string after = readBack(directory + "/AUTOEXEC.BAT");
  const std::string line = upper(prefix) + "MOUSE.COM";
  if (mouseType == 4 || upper(before).find(line) != std::string::npos) {
    check(after == before || (before.empty() && mouseType == 4));
    return 0;
  }
  // Everything of the old file stays, in its order, around the new line.
  check(after.size() > before.size() && upper(after).find(line) != std::string::npos);
  size_t at = 0;
  for (char c : before) {
    at = after.find(c, at);
    check(at != std::string::npos);
    ++at;
  }
  return 0;
}
