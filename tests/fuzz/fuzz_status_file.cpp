// Fuzzing the reader of the sync's status file: any text is a status or a
// reason why not, and a status it gives is written and read back the same.
//
// Input: the file as it is.  Seeds: tests/fuzz/corpus/status_file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sync/status_file.h"

using namespace pqdsync;

namespace {

bool same(const Status &a, const Status &b) {
  if (a.mode != b.mode || a.vdir != b.vdir || a.entries.size() != b.entries.size()) {
    return false;
  }
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const StatusEntry &x = a.entries[i], &y = b.entries[i];
    if (x.href != y.href || x.etag != y.etag || x.uid != y.uid || x.sides != y.sides || x.fields != y.fields) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  Status status;
  std::string problem;
  if (!parseStatus(input, &status, &problem)) {
    if (problem.empty()) {
      std::abort();
    }
    return 0;
  }
  Status back;
  if (!parseStatus(formatStatus(status), &back, &problem) || !same(back, status)) {
    std::abort();
  }
  return 0;
}
