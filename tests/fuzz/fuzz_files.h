// What the file fuzzers share: their rule check, a scratch directory of
// their own, and the fuzzer's bytes written there as a file.  A failure here is the machine's,
// not the code's under test, so it aborts rather than reports a finding.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzfiles {

// A target's own rule broken: the finding libFuzzer keeps.
inline void check(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

inline std::string makeDirectory(const char *pattern) {
  std::string name = pattern;
  if (mkdtemp(name.data()) == nullptr) {
    std::abort();
  }
  return name;
}

inline void writeFile(const std::string &directory, const char *name, const uint8_t *bytes, size_t size) {
  std::string path = directory + "/" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::abort();
  }
  if (size > 0 && std::fwrite(bytes, 1, size, file) != size) {
    std::abort();
  }
  std::fclose(file);
}

}  // namespace fuzzfiles
