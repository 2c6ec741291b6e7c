// The text reader's and the collation's fast paths against the byte-at-a-time
// rules they replace, over random input full of the bytes those rules treat
// specially: the results must be the same, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/text_convert.h"
#include "store/itemtext.h"
#include "store/modes.h"

namespace {

// ---- the rules, a byte at a time -------------------------------------------

int referenceReadLine(TextLineReader *reader, uint8_t *line, int size, int *length) {
  // Returns 1 for a line, 0 at the end and -1 when fill fails. A line longer than `size` is read
  // up to its LF, but only `size` bytes are kept. A CR is dropped only when it was kept and the LF
  // follows it directly: with size 3, "AB\r\n" gives length 2, while "AB\rX\n" gives length 3 with
  // the CR still in.
  int kept = 0;
  bool any = false;
  bool keptCarriageReturn = false;
  *length = 0;
  for (;;) {
    if (reader->start == reader->end) {
      if (reader->finished) {
        break;
      }
      const int got = reader->fill(reader->context, reader->buffer, static_cast<int>(sizeof reader->buffer));
      if (got < 0) {
        return -1;
      }
      reader->start = 0;
      reader->end = std::min(got, static_cast<int>(sizeof reader->buffer));
      reader->finished = got == 0;
      continue;
    }
    const uint8_t byte = reader->buffer[reader->start++];
    // Ends the text for good: the rest of the buffer is thrown away and the next call returns 0.
    // The byte does not count towards `any`, so a lone 0x1A is no line, while "AB" before it still
    // comes out as one.
    if (byte == 0x1A) {
      reader->finished = true;
      reader->start = reader->end;
      break;
    }
    any = true;
    if (byte == '\n') {
      *length = keptCarriageReturn ? kept - 1 : kept;
      return 1;
    }
    keptCarriageReturn = false;
    if (kept < size) {
      line[kept++] = byte;
      keptCarriageReturn = byte == '\r';
    }
  }
  *length = kept;
  return any ? 1 : 0;
}

// Returns int because kLineBreak has to rank above every byte value, at 0x100.
int referenceCollating(uint8_t byte) {
  switch (byte) {
    case 0xF7:
      return 0x15;
    case kFieldSeparator:
      return 0xFF;
    case kLineBreak:
      return 0x100;
    default:
      return byte;
  }
}

int referenceCompare(const uint8_t *record, const uint8_t *text, int n) {
  // Adds one to the low byte without a carry: 0xFF becomes 0, 0x41 becomes 0x42 and 0x100 becomes
  // 0x101. A field separator thus ranks below every other value, even 0x00, which becomes 1.
  auto bump = [](int number) { return (number & ~0xFF) | ((number + 1) & 0xFF); };
  for (int i = 0; i < std::min(n, kItemSize); ++i) {
    const int a = referenceCollating(record[i]);
    const int b = referenceCollating(text[i]);
    // A separator on either side settles it, and two of them give 0, so whatever follows the field
    // is not compared.
    if (a == 0xFF || b == 0xFF) {
      return bump(a) - bump(b);
    }
    if (a != b) {
      return a - b;
    }
    // Both bytes are 0x00 here, since a equals b and no other byte maps to 0.
    if (record[i] == 0x00) {
      return 0;
    }
  }
  return 0;
}

void referenceSplit(const uint8_t *line, int length, const ItemLengths &lengths, int mode, int characterCode,
                    ImportedLine *out) {
  const uint8_t *table = importTable(characterCode);
  out->fields = usedFieldCount(lengths, mode);
  // Runs on across the fields, and a skipped byte still uses up its column. A length of 7 takes
  // six columns: "  AB  CD" gives "AB", and the next field starts at C. Lengths 0 and 1 take no
  // column and give an empty field.
  int at = 0;
  for (int k = 0; k < out->fields; ++k) {
    ImportedField &field = out->field[k];
    field.length = 0;
    const int width = std::clamp<int>(lengths.length[k], 1, kConvertLengthLimit) - 1;
    for (int i = 0; i < width && at < length; ++i, ++at) {
      uint8_t byte = line[at];
      if (byte < 0x20 || byte == 0x5F || byte == 0x60 || byte == 0x7F) {
        continue;
      }
      if (byte >= 0x80) {
        byte = table[byte - 0x80];
        if (byte == 0) {
          continue;
        }
      }
      if (byte == ' ' && field.length == 0) {
        continue;
      }
      field.text[field.length++] = byte;
    }
    while (field.length > 0 && field.text[field.length - 1] == ' ') {
      --field.length;
    }
  }
}

int referenceTextLength(const uint8_t *text, int offset) {
  int count = 0;
  for (int i = offset; i < kItemSize && text[i] != kTextEnd && text[i] != 0x00; ++i) {
    ++count;
  }
  return count;
}

// ---- random input ----------------------------------------------------------

struct Source {
  std::string bytes;
  size_t at = 0;
  std::mt19937 *random = nullptr;
};

int fillInSmallPieces(void *context, uint8_t *buffer, int size) {
  Source *source = static_cast<Source *>(context);
  // At least one byte while any are left, because the reader takes 0 for the end of the text.
  const size_t piece = std::min<size_t>({static_cast<size_t>(size), source->bytes.size() - source->at,
                                         1 + (*source->random)() % 9});
  std::memcpy(buffer, source->bytes.data() + source->at, piece);
  source->at += piece;
  return static_cast<int>(piece);
}

// One byte in `specialOneIn` from those the rules treat specially, so that
// long plain runs come too.
std::string randomText(std::mt19937 &random, int length, uint32_t specialOneIn = 3) {
  static const uint8_t special[] = {'\r', '\n', 0x1A, 0x00, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x80, 0xFF};
  std::string text;
  for (int i = 0; i < length; ++i) {
    // Specials are drawn one by one, so multi-byte sequences come out whole only by chance. With
    // `specialOneIn` at 1 every byte is special; it must not be 0, as it is a divisor.
    text.push_back(static_cast<char>(random() % specialOneIn == 0 ? special[random() % sizeof special] : 'A' + random() % 5));
  }
  return text;
}

TEST(TextFastPaths, LinesReadAsByteByByte) {
  std::mt19937 random(20);
  for (int round = 0; round < 400; ++round) {
    const std::string text = randomText(random, static_cast<int>(random() % 200), 1 + random() % 20);
    const int size = 1 + static_cast<int>(random() % 12);
    // The two sources share one generator, so the readers get the same text cut at different
    // places: the result may not depend on where a piece ends.
    Source fast{text, 0, &random};
    Source slow{text, 0, &random};
    TextLineReader fastReader;
    fastReader.fill = fillInSmallPieces;
    fastReader.context = &fast;
    TextLineReader slowReader;
    slowReader.fill = fillInSmallPieces;
    slowReader.context = &slow;
    for (;;) {
      uint8_t fastLine[16] = {};
      uint8_t slowLine[16] = {};
      int fastLength = 0;
      int slowLength = 0;
      const int fastGot = readTextLine(&fastReader, fastLine, size, &fastLength);
      const int slowGot = referenceReadLine(&slowReader, slowLine, size, &slowLength);
      ASSERT_EQ(fastGot, slowGot) << "round " << round;
      ASSERT_EQ(fastLength, slowLength) << "round " << round;
      // Compares all 16 bytes, not just the length, so a write beyond `size` (at most 12) shows.
      // The reference leaves a dropped CR in the array, and the fast reader has to do the same.
      ASSERT_EQ(0, std::memcmp(fastLine, slowLine, sizeof fastLine)) << "round " << round;
      if (fastGot != 1) {
        break;
      }
    }
  }
}

TEST(TextFastPaths, Utf8CheckInPiecesAsByteByByte) {
  std::mt19937 random(21);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = randomText(random, static_cast<int>(random() % 80), 1 + random() % 40);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text.data());
    Utf8FileCheck pieces;
    for (size_t at = 0; at < text.size();) {
      const size_t piece = std::min<size_t>(text.size() - at, 1 + random() % 30);
      checkUtf8Piece(&pieces, bytes + at, static_cast<int>(piece));
      at += piece;
    }
    // Pieces of one byte are the yardstick here: the same function, but with no run inside a piece
    // to take a short way through.
    Utf8FileCheck bytewise;
    for (size_t at = 0; at < text.size(); ++at) {
      checkUtf8Piece(&bytewise, bytes + at, 1);
    }
    EXPECT_EQ(pieces.invalid, bytewise.invalid) << "round " << round;
    EXPECT_EQ(pieces.ended, bytewise.ended) << "round " << round;
    EXPECT_EQ(pieces.beyondAscii, bytewise.beyondAscii) << "round " << round;
    // `carried` is compared only while the check is still open; after an invalid byte or the end
    // its value is left free.
    if (!pieces.invalid && !pieces.ended) {
      EXPECT_EQ(pieces.carried, bytewise.carried) << "round " << round;
    }
  }
}

TEST(TextFastPaths, CollationAsByteByByte) {
  std::mt19937 random(22);
  static const uint8_t alphabet[] = {'A', 'B', 0x15, 0xF7, kFieldSeparator, kLineBreak, 0x00, kTextEnd, 0xA0};
  for (int round = 0; round < 20000; ++round) {
    uint8_t record[kItemSize];
    uint8_t text[kItemSize];
    // A long shared start, so that the comparison runs past eight bytes.
    const int shared = static_cast<int>(random() % 40);
    for (int i = 0; i < kItemSize; ++i) {
      record[i] = i < shared ? 'A' + i % 3 : alphabet[random() % sizeof alphabet];
      text[i] = i < shared ? record[i] : (random() % 3 == 0 ? alphabet[random() % sizeof alphabet] : record[i]);
    }
    // Shifts the record only. The shared start repeats every three bytes, so offsets 0, 3 and 6
    // keep it equal on both sides and give the long runs, while the others mostly part at the
    // first byte.
    const int offset = static_cast<int>(random() % 8);
    const int n = static_cast<int>(random() % 60);
    // Compares exact values, not only signs. The limit of kItemSize - offset keeps the reference
    // from reading past the record's end.
    ASSERT_EQ(compareItemText(record, text, offset), referenceCompare(record + offset, text, kItemSize - offset))
        << "round " << round;
    ASSERT_EQ(compareItemTextN(record, text, offset, n), referenceCompare(record + offset, text, n)) << "round " << round;
  }
}

// The import orders its lines by keys of their first steps: where two keys
// differ, or are equal over a whole field, they must say what the
// comparison says.
TEST(TextFastPaths, CollationKeysOrderAsTheComparison) {
  std::mt19937 random(25);
  static const uint8_t alphabet[] = {'A', 'B', 0x15, 0xF7, kFieldSeparator, kLineBreak, 0x00, kTextEnd, 0xA0};
  // Counted so that the test cannot pass on keys that leave nearly every pair undecided, nor on
  // input that hardly reaches that case.
  int decided = 0;
  int undecided = 0;
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (int round = 0; round < 50000; ++round) {
    uint8_t a[kItemSize];
    uint8_t b[kItemSize];
    // Shared starts short and long, so that the texts part inside the keys,
    // at their last step and after them.
    const int shared = static_cast<int>(random() % 20);
    for (int i = 0; i < kItemSize; ++i) {
      const uint8_t any = random() % 4 == 0 ? static_cast<uint8_t>(random() % 256) : alphabet[random() % sizeof alphabet];
      a[i] = i < shared ? 'A' + i % 3 : any;
      b[i] = i < shared || random() % 3 != 0 ? a[i] : alphabet[random() % sizeof alphabet];
    }
    // A result of 0 is a decision too: it claims that the texts are equal and is checked like the
    // others. `sign` is needed below because compareItemText returns a difference.
    const int byKeys = compareCollationKeys(collationKey(a), collationKey(b));
    if (byKeys == kKeysUndecided) {
      ++undecided;
      continue;
    }
    ++decided;
    ASSERT_EQ(byKeys, sign(compareItemText(a, b, 0))) << "round " << round;
  }
  EXPECT_GT(decided, 1000);
  EXPECT_GT(undecided, 1000);
}

TEST(TextFastPaths, FixedWidthFieldsAsByteByByte) {
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    uint8_t line[kConvertLineLimit];
    const int length = static_cast<int>(random() % sizeof line);
    for (int i = 0; i < length; ++i) {
      // Every other round mostly plain letters, in runs the table keeps.
      const bool plain = round % 2 == 1 && random() % 8 != 0;
      // The plain range is 0x21 to 0x7E, which still holds 0x5F and 0x60, so bytes that get
      // dropped turn up inside the runs.
      line[i] = static_cast<uint8_t>(random() % 3 == 0 ? ' ' : plain ? 0x21 + random() % 0x5E : random() % 256);
    }
    ItemLengths lengths;
    for (int k = 0; k < kConvertFields; ++k) {
      lengths.length[k] = static_cast<int16_t>(random() % 45);
    }
    const int characterCode = static_cast<int>(random() % 7);
    ImportedLine fast;
    ImportedLine slow;
    splitFixedWidthLine(line, length, lengths, kModeBusinessCard, characterCode, &fast);
    referenceSplit(line, length, lengths, kModeBusinessCard, characterCode, &slow);
    ASSERT_EQ(fast.fields, slow.fields) << "round " << round;
    for (int k = 0; k < fast.fields; ++k) {
      // Lengths come first, as the memcmp below uses the fast one for both; text past the length
      // is not compared.
      ASSERT_EQ(fast.field[k].length, slow.field[k].length) << "round " << round << " field " << k;
      ASSERT_EQ(0, std::memcmp(fast.field[k].text, slow.field[k].text, fast.field[k].length)) << "round " << round;
    }
  }
}

TEST(TextFastPaths, TextLengthAsByteByByte) {
  std::mt19937 random(24);
  for (int round = 0; round < 3000; ++round) {
    uint8_t text[kItemSize];
    for (uint8_t &byte : text) {
      byte = static_cast<uint8_t>(random() % 200 == 0 ? (random() % 2 ? kTextEnd : 0x00) : 'A' + random() % 3);
    }
    // Reaches kItemSize and kItemSize + 1 as well, two offsets past the last byte, where the
    // length has to be 0.
    const int offset = static_cast<int>(random() % (kItemSize + 2));
    ASSERT_EQ(textLength(text, offset), referenceTextLength(text, offset)) << "round " << round;
  }
}

}  // namespace
