#include "output/text_convert.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "store/modes.h"
#include "platform/codepage.h"
#include "store/organizer_charset.h"

namespace {

// Ctrl-Z, the old DOS mark for the end of a text file; readTextLine ignores what follows it.
constexpr uint8_t kEndOfFileMark = 0x1A;

// The organizer's characters from A0h to F7h as Unicode; 0 where a code has
// no code-page character (and E0h-E4h, which are not in the set).
constexpr uint32_t kOrganizerUnicode[0xF8 - 0xA0] = {
    0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xC0, 0xC8, 0xCC, 0xD2, 0xD9, 0xC2, 0xCA, 0xCE, 0xD4, 0xDB, 0xA1,  // A0
    0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xE0, 0xE8, 0xEC, 0xF2, 0xF9, 0xE2, 0xEA, 0xEE, 0xF4, 0xFB, 0xBF,  // B0
    0xC4, 0xCB, 0xCF, 0xD6, 0xDC, 0xC3, 0xD5, 0xD1, 0,    0xC6, 0xC7, 0xC5, 0xD8, 0xDF, 0xB6, 0xA2,  // C0
    0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xE3, 0xF5, 0xF1, 0,    0xE6, 0xE7, 0xE5, 0xF8, 0xA3, 0xA5, 0x3A9,  // D0
    0,    0,    0,    0,    0,    0xAA, 0xBA, 0,    0xF7, 0xB1, 0xB0, 0xB2, 0xB3, 0xB5, 0xBD, 0xBC,  // E0
    0xBE, 0x192, 0,   0,    0,    0,    0x221A, 0xA7,                                                // F0
};

constexpr int kCodePages = 5;

struct ImportTables {
  bool built[kCodePages] = {};
  uint8_t table[kCodePages][128] = {};
  // Every byte of a line as it is kept in a field, 0 for one that is dropped
  // (controls, low line, grave, DEL, a letter without a twin).
  uint8_t kept[kCodePages][256] = {};
};
ImportTables importTables;

void buildImportTable(int index) {
  uint8_t *table = importTables.table[index];
  std::memset(table, 0, 128);
  for (int code = 0xA0; code < 0xF8; ++code) {
    const uint32_t codePoint = kOrganizerUnicode[code - 0xA0];
    if (codePoint == 0) {
      continue;
    }
    const uint8_t byte = codePageByte(codePoint, index + 1);
    if (byte >= 0x80) {
      table[byte - 0x80] = static_cast<uint8_t>(code);
    }
  }
  // Where the code page's letter has no twin in the set, the nearest one.
  if (index == 2) {
    table[0x8B - 0x80] = 0xA7;
  }
  if (index == 3 || index == 4) {
    table[0x97 - 0x80] = 0xB4;
  }
  uint8_t *kept = importTables.kept[index];
  for (int byte = 0; byte < 256; ++byte) {
    const bool dropped = byte < 0x20 || byte == 0x5F || byte == 0x60 || byte == 0x7F;
    kept[byte] = dropped ? 0 : byte >= 0x80 ? table[byte - 0x80] : static_cast<uint8_t>(byte);
  }
  importTables.built[index] = true;
}

bool isSeparator(uint8_t byte) { return byte == kFieldSeparator || byte == kLineBreak; }

bool endsText(uint8_t byte) { return byte == kTextEnd || byte == 0x00; }

// A field that holds nothing but line breaks counts as empty.
bool fieldEmpty(const ImportedField &field) {
  // A field of length 0 passes straight to true.
  for (int i = 0; i < field.length; ++i) {
    if (field.text[i] != kLineBreak) {
      return false;
    }
  }
  return true;
}

}  // namespace

int convertFieldCount(int mode) {
  // The 0 for other modes carries through: no used fields, a sum of 0, and so no acceptable
  // lengths.
  switch (mode) {
    case kModeTelephone: return 9;
    case kModeBusinessCard: return 15;
    case kModeMemo: return 15;
    default: return 0;
  }
}

void defaultItemLengths(int mode, ItemLengths *lengths) {
  *lengths = ItemLengths{};
  // Each length counts one byte for the separator, so 32 gives 31 characters of text. Memo has no
  // defaults here.
  static const int16_t kTelephone[] = {32, 32, 80};
  static const int16_t kBusinessCard[] = {32, 32, 12, 32, 32, 12, 64, 12, 12};
  if (mode == kModeTelephone) {
    std::copy(std::begin(kTelephone), std::end(kTelephone), lengths->length);
  } else if (mode == kModeBusinessCard) {
    std::copy(std::begin(kBusinessCard), std::end(kBusinessCard), lengths->length);
  }
}

int usedFieldCount(const ItemLengths &lengths, int mode) {
  const int fields = convertFieldCount(mode);
  int used = 0;
  // Stops at the first zero, so the lengths 32, 0, 80 count as one field and the 80 is ignored.
  while (used < fields && lengths.length[used] != 0) {
    ++used;
  }
  return used;
}

int lengthSum(const ItemLengths &lengths, int mode) {
  int sum = 0;
  for (int k = 0; k < usedFieldCount(lengths, mode); ++k) {
    sum += lengths.length[k];
  }
  return sum;
}

bool itemLengthsAcceptable(const ItemLengths &lengths, int mode, int memoTitles) {
  const int sum = lengthSum(lengths, mode);
  // Memo titles share the record with the text, so their use has a limit of its own.
  const int limit = (mode == kModeMemo && memoTitles) ? kConvertMemoTitleSumLimit : kConvertSumLimit;
  return lengths.length[0] != 0 && sum >= 1 && sum <= limit;
}

const uint8_t *importTable(int characterCode) {
  // A character code outside 1 to 5 falls back to the first table.
  const int index = (characterCode >= 1 && characterCode <= kCodePages) ? characterCode - 1 : 0;
  if (!importTables.built[index]) {
    buildImportTable(index);
  }
  return importTables.table[index];
}

int readTextLine(TextLineReader *reader, uint8_t *line, int size, int *length) {
  int kept = 0;
  bool any = false;
  bool keptCarriageReturn = false;  // the last byte of the line was a CR, and it was kept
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
    // The bytes up to the next line end or end-of-file mark, kept as far as
    // the line has room.
    const uint8_t *from = reader->buffer + reader->start;
    const int available = reader->end - reader->start;
    const uint8_t *newline = static_cast<const uint8_t *>(std::memchr(from, '\n', available));
    int run = newline != nullptr ? static_cast<int>(newline - from) : available;
    if (const void *mark = std::memchr(from, kEndOfFileMark, run)) {
      run = static_cast<int>(static_cast<const uint8_t *>(mark) - from);
    }
    if (run > 0) {
      const int room = std::min(run, size - kept);
      std::memcpy(line + kept, from, room);
      kept += room;
      keptCarriageReturn = room == run && from[run - 1] == '\r';
      any = true;
      reader->start += run;
      continue;
    }
    const uint8_t byte = reader->buffer[reader->start++];
    if (byte == kEndOfFileMark) {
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

namespace {

// Whether eight bytes are all printable ASCII but '_' and '`', which every
// import table keeps as they are.
bool keptAsTheyAre(const uint8_t *bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  auto anyZero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  const bool control = ((word - kOnes * 0x20) & ~word & kHighs) != 0;  // a byte below 20h
  const bool high = (((word + kOnes) | word) & kHighs) != 0;           // a byte from 7Fh
  return !control && !high && !anyZero(word ^ (kOnes * 0x5F)) && !anyZero(word ^ (kOnes * 0x60));
}

}  // namespace

void splitFixedWidthLine(const uint8_t *line, int length, const ItemLengths &lengths, int mode,
                         int characterCode, ImportedLine *out) {
  importTable(characterCode);
  const uint8_t *kept = importTables.kept[(characterCode >= 1 && characterCode <= kCodePages) ? characterCode - 1 : 0];
  out->fields = usedFieldCount(lengths, mode);
  int at = 0;
  for (int k = 0; k < out->fields; ++k) {
    ImportedField &field = out->field[k];
    field.length = 0;
    const int width = std::clamp<int>(lengths.length[k], 1, kConvertLengthLimit) - 1;
    const int end = std::min(length, at + width);
    // What follows the last byte kept as something other than a blank
    // becomes trailing blanks, which go: the field is read up to that byte.
    int stop = end;
    for (uint64_t word = 0; stop - at >= 8; stop -= 8) {
      std::memcpy(&word, line + stop - 8, 8);
      if (word != 0x2020202020202020ULL) {
        break;
      }
    }
    while (stop > at && (kept[line[stop - 1]] == ' ' || kept[line[stop - 1]] == 0)) {
      --stop;
    }
    uint8_t *text = field.text;
    int n = 0;
    while (at < stop && kept[line[at]] == ' ') {
      ++at;  // leading blanks
    }
    // The usual field is plain ASCII throughout: checked eight bytes at a
    // time and copied in one piece.
    int plain = at;
    while (plain + 8 <= stop && keptAsTheyAre(line + plain)) {
      plain += 8;
    }
    while (plain < stop && line[plain] != 0 && kept[line[plain]] == line[plain]) {
      ++plain;
    }
    if (plain == stop) {
      n = stop - at;
      std::memcpy(text, line + at, static_cast<size_t>(n));
      at = stop;
    }
    for (; at < stop; ++at) {
      const uint8_t byte = kept[line[at]];
      if (byte == 0 || (byte == ' ' && n == 0)) {
        continue;  // dropped, or a leading blank
      }
      text[n++] = byte;
    }
    at = std::max(at, end);
    field.length = n;
  }
}

void checkUtf8Piece(Utf8FileCheck *check, const uint8_t *bytes, int length) {
  int at = 0;
  while (at < length && !check->invalid && !check->ended) {
    // Plain ASCII, the usual case, is valid a byte at a time: eight at a
    // time while none of them is beyond ASCII or the end-of-file mark.
    if (check->carried == 0) {
      constexpr uint64_t kOnes = 0x0101010101010101ULL;
      constexpr uint64_t kHighs = 0x8080808080808080ULL;
      for (; at + 8 <= length; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, 8);
        const uint64_t marks = word ^ (kOnes * kEndOfFileMark);
        if ((word & kHighs) != 0 || ((marks - kOnes) & ~marks & kHighs) != 0) {
          break;
        }
      }
      while (at < length && bytes[at] < 0x80 && bytes[at] != kEndOfFileMark) {
        ++at;
      }
    }
    if (at == length) {
      break;
    }
    if (check->carried > 0) {
      // Complete the cut sequence from the new piece, a byte at a time.
      check->carry[check->carried++] = bytes[at++];
      uint32_t codePoint = 0;
      const int used = decodeUtf8(check->carry, check->carried, &codePoint);
      if (used < 0) {
        check->invalid = true;
      } else if (used > 0) {
        check->carried = 0;
        check->beyondAscii = true;
      }
      continue;
    }
    if (bytes[at] == kEndOfFileMark) {
      check->ended = true;
      break;
    }
    uint32_t codePoint = 0;
    const int used = decodeUtf8(bytes + at, length - at, &codePoint);
    if (used < 0) {
      check->invalid = true;
    } else if (used == 0) {
      check->carried = length - at;
      std::memcpy(check->carry, bytes + at, check->carried);
      at = length;
    } else {
      check->beyondAscii = check->beyondAscii || used > 1;
      at += used;
    }
  }
}

bool isUtf8File(const Utf8FileCheck &check) { return !check.invalid && check.carried == 0 && check.beyondAscii; }

namespace {

// A byte a user can type into an item: one of the set's characters, stored as
// itself.
bool isStoredCharacter(uint8_t byte) {
  const uint32_t codePoint = organizerCodePoint(byte);
  return codePoint != 0 && organizerCodeOf(codePoint) == byte;
}

}  // namespace

int splitFixedWidthUtf8Line(const uint8_t *line, int length, const ItemLengths &lengths, int mode,
                            ImportedLine *out) {
  const std::string text = composeUtf8(reinterpret_cast<const char *>(line), length);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text.data());
  const int size = static_cast<int>(text.size());
  out->fields = usedFieldCount(lengths, mode);
  int changes = 0;
  int at = 0;
  for (int k = 0; k < out->fields; ++k) {
    const int width = std::clamp<int>(lengths.length[k], 1, kConvertLengthLimit) - 1;
    std::string kept;
    for (int i = 0; i < width && at < size;) {
      uint32_t codePoint = 0;
      int used = decodeUtf8(bytes + at, size - at, &codePoint);
      if (used <= 0) {
        used = 1;  // cannot happen after composition, which replaced bad bytes
        codePoint = '?';
      }
      const int from = at;
      at += used;
      if (codePoint == 0xFEFF) {
        continue;  // a byte order mark takes no column
      }
      ++i;
      if (codePoint < 0x20 || codePoint == 0x5F || codePoint == 0x60 || codePoint == 0x7F) {
        continue;
      }
      if (codePoint >= kPrivateByteBase && codePoint < kPrivateByteBase + 0x100 &&
          !isStoredCharacter(static_cast<uint8_t>(codePoint - kPrivateByteBase))) {
        // The conversion would give back the record byte itself, a control or
        // separator no typed item holds: a character the set lacks instead.
        kept.push_back('?');
        ++changes;
        continue;
      }
      kept.append(text, static_cast<size_t>(from), static_cast<size_t>(used));
    }
    std::string converted;
    changes += utf8ToOrganizer(kept.data(), static_cast<int>(kept.size()), &converted);
    size_t first = converted.find_first_not_of(' ');
    size_t last = converted.find_last_not_of(' ');
    ImportedField &field = out->field[k];
    field.length = 0;
    if (first != std::string::npos) {
      const size_t n = std::min<size_t>(last - first + 1, kConvertLengthLimit);
      std::memcpy(field.text, converted.data() + first, n);
      field.length = static_cast<int>(n);
    }
  }
  return changes;
}

void memoTitlesFromHeader(const ImportedLine &header, MemoTitles *titles) {
  *titles = MemoTitles{};
  for (int k = 0; k < header.fields; ++k) {
    // The cut comes before the colon is added, so the stored length can be one more than the
    // limit: "Name" is kept as "Name:" with length 5.
    const int n = std::min(header.field[k].length, kConvertTitleLimit);
    if (n == 0) {
      continue;
    }
    std::memcpy(titles->text[k], header.field[k].text, n);
    titles->text[k][n] = ':';
    titles->length[k] = n + 1;
  }
}

int buildImportedItem(const ImportedLine &line, int mode, const MemoTitles *titles, ItemBuffer *item) {
  std::memset(item->text, 0, sizeof item->text);
  bool anyText = false;
  for (int k = 0; k < line.fields; ++k) {
    anyText = anyText || line.field[k].length > 0;
  }
  if (!anyText) {
    return kImportSkip;
  }
  if (mode == kModeTelephone && (line.fields < 1 || fieldEmpty(line.field[0]))) {
    return kImportSkip;
  }
  if (mode == kModeBusinessCard && (line.fields < 2 || fieldEmpty(line.field[0]) || fieldEmpty(line.field[1]))) {
    return kImportSkip;
  }
  const uint8_t separator = mode == kModeMemo ? kLineBreak : kFieldSeparator;
  int out = 0;
  bool shortened = false;
  for (int k = 0; k < line.fields; ++k) {
    const int titleLength = titles != nullptr ? titles->length[k] : 0;
    const ImportedField &field = line.field[k];
    const int need = titleLength + field.length + 1;
    if (out + need > kItemSize + 1 || (out + need > kItemSize && k + 1 < line.fields)) {
      // Only memo titles can make a line too long for the record: the memo
      // ends after its last whole line.
      shortened = true;
      break;
    }
    if (titleLength > 0) {
      std::memcpy(item->text + out, titles->text[k], titleLength);
      out += titleLength;
    }
    std::memcpy(item->text + out, field.text, field.length);
    out += field.length;
    if (out < kItemSize) {
      item->text[out++] = separator;
    }
  }
  while (out > 0 && isSeparator(item->text[out - 1])) {
    --out;
  }
  if (out < kItemSize) {
    item->text[out] = kTextEnd;
  }
  cleanItemText(item);
  return shortened ? kImportShortened : kImportItem;
}

uint8_t exportByte(uint8_t code) {
  // Codes outside A0h to F7h pass through unchanged.
  if (code < 0xA0 || code > 0xF7) {
    return code;
  }
  // Accented letters lose their accents; signs with no ASCII twin become blanks.
  static const char kVowels[] = "AEIOUAEIOUAEIOU";
  static const char kSmallVowels[] = "aeiouaeiouaeiou";
  static const char kUmlauts[] = "AEIOUAON";
  static const char kSmallUmlauts[] = "aeiouaon";
  // The strings are indexed by the distance from the first code of the row: A7h is index 7, an I.
  // The row's last code, AFh, is a sign and goes to the switch.
  if (code <= 0xAE) return static_cast<uint8_t>(kVowels[code - 0xA0]);
  if (code >= 0xB0 && code <= 0xBE) return static_cast<uint8_t>(kSmallVowels[code - 0xB0]);
  if (code >= 0xC0 && code <= 0xC7) return static_cast<uint8_t>(kUmlauts[code - 0xC0]);
  if (code >= 0xD0 && code <= 0xD7) return static_cast<uint8_t>(kSmallUmlauts[code - 0xD0]);
  switch (code) {
    case 0xAF: return '!';
    case 0xBF: return '?';
    case 0xCB: return 'A';
    case 0xCF: return 'c';
    case 0xDB: return 'a';
    case 0xDE: return 'Y';
    case 0xE5: return 'a';
    case 0xE6: return 'o';
    case 0xE7: return '*';
    case 0xE8: return '/';
    case 0xEB: return '2';
    case 0xEC: return '3';
    case 0xF1: return 'f';
    default: return ' ';
  }
}

namespace {

// The field or memo line at `at`, as it is written: returns its end.
int exportField(const uint8_t *record, int at, int end, bool memo, int memoTitles, uint8_t *field, int *length) {
  const uint8_t separator = memo ? kLineBreak : kFieldSeparator;
  int i = at;
  while (i < end && record[i] != separator) {
    ++i;
  }
  int from = at;
  // Drops the title up to and including the first colon; a line without a colon is written whole.
  if (memo && memoTitles) {
    for (int j = at; j < i; ++j) {
      if (record[j] == ':') {
        from = j + 1;
        break;
      }
    }
  }
  int n = 0;
  for (int j = from; j < i; ++j) {
    uint8_t byte = record[j];
    // Line breaks inside a card field are left out, so the item stays on one line of the file.
    if (!memo && byte == kLineBreak) {
      continue;
    }
    // A quote inside the text would end the quoted field early. With memo titles, colons left in
    // the text become blanks too.
    if (byte == '"' || byte == 0x15 || (memo && memoTitles && byte == ':')) {
      byte = ' ';
    }
    field[n++] = exportByte(byte);
  }
  while (n > 0 && field[n - 1] == ' ') {
    --n;
  }
  *length = std::min(n, kConvertExportFieldLimit);
  // The position of the separator, or `end` when the last field was reached; exportItemLine goes
  // on from there.
  return i;
}

int recordTextEnd(const uint8_t *record) {
  int end = 0;
  while (end < kItemSize && !endsText(record[end])) {
    ++end;
  }
  return end;
}

}  // namespace

int exportItemLine(const uint8_t *record, int mode, int memoTitles, uint8_t *out) {
  const bool memo = mode == kModeMemo;
  const int end = recordTextEnd(record);
  int n = 0;
  int at = 0;
  bool first = true;
  // Includes `end` itself, so an empty record still gives one pair of quotes, and a record ending
  // in a separator reaches the empty last field that is left out below.
  while (at <= end) {
    uint8_t field[kItemSize];
    int length = 0;
    const int stop = exportField(record, at, end, memo, memoTitles, field, &length);
    const bool last = stop >= end;
    // An empty last field is not written.
    if (last && length == 0 && !first) {
      break;
    }
    if (!first) {
      out[n++] = ',';
    }
    out[n++] = '"';
    std::memcpy(out + n, field, length);
    n += length;
    out[n++] = '"';
    first = false;
    if (last) {
      break;
    }
    at = stop + 1;
  }
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

// Builds the header from one memo whose lines all have titles. On a return of 0, out may already
// hold part of a header, but *length has not been set.
int memoTitleHeader(const uint8_t *record, uint8_t *out, int *length) {
  const int end = recordTextEnd(record);
  int n = 0;
  int at = 0;
  if (end == 0) {
    return 0;
  }
  while (at <= end) {
    int stop = at;
    while (stop < end && record[stop] != kLineBreak) {
      ++stop;
    }
    int colon = -1;
    for (int j = at; j < stop; ++j) {
      if (record[j] == ':') {
        colon = j;
        break;
      }
    }
    // Covers both no colon (-1) and a colon in first place. A memo that ends in a line break fails
    // here too, because its last line is empty.
    if (colon <= at) {
      return 0;  // a line without a title (or with an empty one)
    }
    if (n > 0) {
      out[n++] = ',';
    }
    out[n++] = '"';
    int title = 0;
    for (int j = at; j < colon && title < kConvertExportFieldLimit; ++j, ++title) {
      const uint8_t byte = record[j] == '"' || record[j] == 0x15 ? ' ' : record[j];
      out[n++] = exportByte(byte);
    }
    // The opening quote stops this loop, so a title of blanks becomes an empty pair of quotes.
    while (out[n - 1] == ' ') {
      --n;
    }
    out[n++] = '"';
    if (stop >= end) {
      break;
    }
    at = stop + 1;
  }
  out[n++] = '\r';
  out[n++] = '\n';
  *length = n;
  return 1;
}
