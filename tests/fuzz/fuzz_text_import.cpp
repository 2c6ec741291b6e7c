// Fuzzing the fixed-width reader of "1 To PQD": any text file, with any item
// length table, must give lines and items without reading or writing outside
// a buffer, and every item must be a clean record: organizer characters and
// separators only, at most 384 bytes, ended by the text end byte when shorter.
//
// Input: byte 0 chooses the mode (bits 0-1), memo titles (bit 2), the
// character code (bits 3-5) and the UTF-8 reading (bit 6, whether or not the
// file is UTF-8); bytes 1-15 are the fifteen LENGTHs (0 to 240
// by a byte each, values above 240 wrapped); the text file follows.  The file
// is handed to the reader in pieces of a size taken from the last byte, so
// that lines cross the reader's refills.  The same bytes are also written
// out as a record of a data file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "output/text_convert.h"

namespace {

struct Source {
  const uint8_t *data;
  size_t size;
  size_t at;
  size_t piece;
};

int fill(void *context, uint8_t *buffer, int size) {
  Source *source = static_cast<Source *>(context);
  size_t n = source->size - source->at;
  n = n < source->piece ? n : source->piece;
  n = n < static_cast<size_t>(size) ? n : static_cast<size_t>(size);
  std::memcpy(buffer, source->data + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

bool cleanByte(uint8_t b) {
  return (b >= 0x20 && b < 0x7F && b != 0x5F && b != 0x60) || b == kFieldSeparator || b == kLineBreak ||
         (b >= 0xA0 && b <= 0xF7);
}

void checkItem(const ItemBuffer &item) {
  int length = 0;
  while (length < kItemSize && item.text[length] != kTextEnd) {
    if (!cleanByte(item.text[length])) {
      std::abort();
    }
    ++length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 17) {
    return 0;
  }
  const int mode = 1 + (data[0] & 0x03) % 3;
  const int memoTitles = (data[0] >> 2) & 1;
  const int characterCode = 1 + ((data[0] >> 3) & 0x07) % 5;
  const bool utf8 = (data[0] >> 6) & 1;
  ItemLengths lengths;
  for (int k = 0; k < kConvertFields; ++k) {
    lengths.length[k] = static_cast<int16_t>(data[1 + k] % (kConvertLengthLimit + 1));
  }
  // Any record of a data file, written out: the quoted line and the memo
  // header stay inside their buffer.
  {
    uint8_t record[kItemSize] = {};
    std::memcpy(record, data + 16, size - 16 < kItemSize ? size - 16 : kItemSize);
    uint8_t out[kConvertExportLineSize];
    if (exportItemLine(record, mode, memoTitles, out) > kConvertExportLineSize) {
      std::abort();
    }
    int headerLength = 0;
    if (memoTitleHeader(record, out, &headerLength) == 1 && headerLength > kConvertExportLineSize) {
      std::abort();
    }
  }
  Source source{data + 16, size - 16, 0, static_cast<size_t>(1 + data[size - 1])};
  static TextLineReader reader;
  reader = TextLineReader{};
  reader.fill = fill;
  reader.context = &source;
  {
    // The check, fed in the same pieces as the reader.
    Utf8FileCheck check;
    const size_t piece = 1 + data[size - 1];
    for (size_t at = 16; at < size; at += piece) {
      checkUtf8Piece(&check, data + at, static_cast<int>(size - at < piece ? size - at : piece));
    }
    (void)isUtf8File(check);
  }
  static uint8_t line[kConvertUtf8LineLimit];
  const int lineLimit = utf8 ? kConvertUtf8LineLimit : kConvertLineLimit;
  static ImportedLine fields;
  MemoTitles titles;
  bool header = mode == 3 && memoTitles;
  int length = 0;
  for (int lines = 0;; ++lines) {
    const int got = readTextLine(&reader, line, lineLimit, &length);
    if (got <= 0) {
      break;
    }
    if (length < 0 || length > lineLimit) {
      std::abort();
    }
    if (utf8) {
      splitFixedWidthUtf8Line(line, length, lengths, mode, &fields);
    } else {
      splitFixedWidthLine(line, length, lengths, mode, characterCode, &fields);
    }
    if (header) {
      memoTitlesFromHeader(fields, &titles);
      header = false;
      continue;
    }
    ItemBuffer item;
    if (buildImportedItem(fields, mode, mode == 3 && memoTitles ? &titles : nullptr, &item) != kImportSkip) {
      checkItem(item);
      // And the item written back out fits its line.
      uint8_t out[kConvertExportLineSize];
      if (exportItemLine(item.text, mode, memoTitles, out) > kConvertExportLineSize) {
        std::abort();
      }
    }
  }
  return 0;
}
