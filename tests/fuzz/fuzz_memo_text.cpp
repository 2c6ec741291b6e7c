// Fuzzing the reader of a memo's plain text file: any file gives a memo a
// user could have typed, or a reason why not, and a memo it gives comes back
// unchanged when it is written out and read again.
//
// Input: the file as it is.  Seeds: tests/fuzz/corpus/memo_text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/memo_text.h"
#include "fuzz_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  CardItem memo;
  std::string why;
  int changes = 0;
  if (!readMemoText(input, &memo, &why, &changes)) {
    if (why.empty()) {
      std::abort();
    }
    return 0;
  }
  fuzzitems::checkCardItem(memo, kMemos);
  CardItem back;
  int again = 0;
  if (!readMemoText(writeMemoText(memo), &back, &why, &again) || back.text != memo.text || again != 0) {
    std::abort();
  }
  return 0;
}
