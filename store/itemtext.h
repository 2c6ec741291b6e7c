// The text of a DataItem: a 384-byte record in the organizer's character set
// in which a few byte values have a meaning of their own.  These are the text
// operations every part of the program uses on it: the collating comparison
// that orders the items, measuring and finding fields, the split into display
// lines, the clean-up before an item is stored, and the scrambling of the
// secret area's records.  Every operation stops at 384 bytes, so a text that
// fills the whole record (and so has no text end byte) is safe to walk.
#pragma once
#include <cstdint>

constexpr int kItemSize = 384;         // one DataItem record
constexpr int kItemBufferSize = 386;   // the work copy of the item shown or typed
constexpr int kLineLengthsSize = 386;  // at most 384 one-byte lines and the closing 0

constexpr uint8_t kFieldSeparator = 0x8E;  // ends a field
constexpr uint8_t kLineBreak = 0x8F;       // a new display line inside a field
constexpr uint8_t kTextEnd = 0xFF;         // ends the text; zeros follow it
constexpr uint8_t kTermSeparator = 0x8D;   // joins search words (COMBINE)
constexpr uint8_t kBlankByte = 0xFF;       // a blank record: 383 of these first

constexpr int kCardLineWidth = 32;      // display line width of the card modes
constexpr int kScheduleLineWidth = 26;  // and of the Schedule

// The item being shown or typed, and its display line lengths: one byte per
// line in order, 0 after the last one.  Line k starts at the sum of the
// lengths of lines 0 .. k-1.
struct ItemBuffer {
  uint8_t text[kItemBufferSize];
};
struct LineLengths {
  uint8_t length[kLineLengthsSize];
};

// The one ItemBuffer and LineLengths of the program (the card modes, the
// Schedule, the editors and the secret transfer all work on these).
struct ItemTextState {
  ItemBuffer itemBuffer = {};
  LineLengths lineLengths = {};
};
extern ItemTextState itemText;
void resetItemText();

// Collating comparison of `record` from `offset` with `text` from its start,
// at most 384 - offset pairs: byte order, except that the end of a field
// (separator or text end) sorts before everything, 0xF7 sorts as 0x15 and the
// line break after every byte.  It never looks past the first field that
// ends.  Negative, 0 or positive like memcmp.
int compareItemText(const uint8_t *record, const uint8_t *text, int offset);
// The same, equal after n equal pairs (a term never matches across fields).
int compareItemTextN(const uint8_t *record, const uint8_t *text, int offset, int n);

// The first 16 collating steps of a text's first field, for ordering many
// items without walking their bytes at every comparison: one byte a step,
// ranked so that two keys in the order of (high, low) are in the order
// compareItemText(a, b, 0) gives wherever they differ.  Equal keys decide
// too (the texts compare equal) when `whole`, the field having ended in
// them; otherwise only compareItemText can tell.
struct CollationKey {
  uint64_t high;  // steps 0-7, the first in the top byte
  uint64_t low;   // steps 8-15
  bool whole;
};
CollationKey collationKey(const uint8_t *text);
// Negative, 0 or positive as far as the keys tell; kKeysUndecided when
// only the texts can.
constexpr int kKeysUndecided = 2;
inline int compareCollationKeys(const CollationKey &a, const CollationKey &b) {
  if (a.high != b.high) {
    return a.high < b.high ? -1 : 1;
  }
  if (a.low != b.low) {
    return a.low < b.low ? -1 : 1;
  }
  return a.whole ? 0 : kKeysUndecided;
}

// Bytes from offset up to and including the next field separator; a text end
// or 0x00 stops the count without being counted.
int fieldSpan(const uint8_t *text, int offset);
// The same without the separator.
int fieldLength(const uint8_t *text, int offset);
// Field k (0-based), or nullptr when the text ends before it, when the
// separator before it is directly followed by a text end, or when it is not
// reached within 384 bytes.
const uint8_t *findField(const uint8_t *text, int k);
uint8_t *findField(uint8_t *text, int k);
// Bytes before the text end or 0x00, at most 384 - offset.
int textLength(const uint8_t *text, int offset);
// Bytes of `text` before the first one found in the NUL-terminated `set` or
// a 0x00, at most n.
int spanUntilAny(const uint8_t *text, const uint8_t *set, int n);

// Fills `lines` from the text: a line ends after a field separator or line
// break (counted in it) or after its width-th character, so a separator right
// after a full line makes a line of its own.  Returns the number of lines.
int splitLines(const ItemBuffer *item, LineLengths *lines, int width);
// Before an item is stored: drops the line breaks at the end of each field
// and the empty fields at the end of the text, puts one text end byte after
// the text (when it is shorter than 384) and zeros after that, then
// splitLines.  An empty field in the middle stays as two separators.
void normalizeItemText(ItemBuffer *item, LineLengths *lines, int width);
// The same clean-up without the display lines, for a caller that only stores.
void cleanItemText(ItemBuffer *item);

// The secret area's chained transform: byte i := ((byte i + byte i+1) mod
// 256) XOR key for i = 0 .. length-2 in that order; the last byte is kept.
// The unscramble runs from the back and undoes it exactly.
void chainScramble(uint8_t key, uint8_t *bytes, int length);
void chainUnscramble(uint8_t key, uint8_t *bytes, int length);
// The transform on each of `count` 384-byte records by itself (byte 383 of
// every record stays as it is).
void scrambleRecords(uint8_t key, uint8_t *records, int count);
void unscrambleRecords(uint8_t key, uint8_t *records, int count);
