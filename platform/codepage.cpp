/*
 * Finds the byte for a Unicode character by searching the upper half of the chosen code page. Each
 * table is built through iconv on the first request for its page and kept for later calls.
 */
#include "platform/codepage.h"

#include <iconv.h>

namespace {

constexpr int kCodePages = 5;
const char *const kCodePageNames[kCodePages] = {"CP437", "CP850", "CP860", "CP863", "CP865"};

// The upper half of a code page as Unicode, filled once when first asked.
struct CodePageTable {
  bool built = false;
  uint32_t codePoint[128] = {};  // 0 where iconv knows no character
};

CodePageTable tables[kCodePages];

void buildTable(int index, CodePageTable *table) {
  // Set before the converter is opened, so a failed open isn't tried again on each key.
  table->built = true;
  iconv_t converter = iconv_open("UTF-32LE", kCodePageNames[index]);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return;  // without the converter only ASCII can be typed
  }
  for (int i = 0; i < 128; ++i) {
    char in[1] = {static_cast<char>(0x80 + i)};
    unsigned char out[4] = {};
    char *inPointer = in;
    char *outPointer = reinterpret_cast<char *>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    // Clears any state left by the byte before, which may have failed to convert.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1) && outLeft == 0) {
      // Joins the little-endian bytes: 82h in CP437 gives E9 00 00 00, so entry 2 becomes U+00E9.
      table->codePoint[i] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    }
  }
  iconv_close(converter);
}

}  // namespace

uint8_t codePageByte(uint32_t codePoint, int characterCode) {
  int index = (characterCode >= 1 && characterCode <= kCodePages) ? characterCode - 1 : 0;
  CodePageTable &table = tables[index];
  if (!table.built) {
    buildTable(index, &table);
  }
  // Also keeps code point 0 from matching an entry left at 0.
  if (codePoint < 0x80) {
    return 0;
  }
  for (int i = 0; i < 128; ++i) {
    if (table.codePoint[i] == codePoint) {
      return static_cast<uint8_t>(0x80 + i);
    }
  }
  return 0;
}
