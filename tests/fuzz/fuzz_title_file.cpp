// Fuzzing the reader of the title file (BASE.NAM): any bytes must give the
// Telephone's and the Business card's six FREE labels, each NUL-terminated
// inside its 16 bytes, without reading outside a buffer.
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/critical.h"
#include "function/function_menu.h"
#include "platform/dos.h"
#include "store/file_names.h"
#include "store/modes.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

std::string directory;

using fuzzfiles::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (directory.empty()) {
    directory = fuzzfiles::makeDirectory("/tmp/pqd-fuzz-titles-XXXXXX");
  }
  resetDos();
  dosSetDataDirectory(directory.c_str());
  resetDataSetNames();
  fuzzfiles::writeFile(directory, "PQDTOOL.NAM", data, size);
  for (int mode : {kModeTelephone, kModeBusinessCard}) {
    char labels[kFreeTitleCount][kFreeLabelSize];
    std::memset(labels, 'x', sizeof labels);
    for (auto &label : labels) {
      label[kFreeLabelSize - 1] = 0;
    }
    loadFreeLabels(mode, labels);
    for (const auto &label : labels) {
      check(std::memchr(label, 0, kFreeLabelSize) != nullptr);
    }
  }
  return 0;
}
