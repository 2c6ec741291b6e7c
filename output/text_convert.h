// The text formats of FILE CONVERT, without files or screens: the fixed-width
// lines that "1 To PQD" reads, the quoted lines that "2 From PQD" writes, the
// memo titles of both, and the character tables between the PC code pages
// and the organizer's set.
#pragma once
#include <cstdint>

#include "store/itemtext.h"

constexpr int kConvertFields = 15;       // the most fields a mode has (Business card, Memo lines)
constexpr int kConvertLengthLimit = 240;  // the largest LENGTH
constexpr int kConvertSumLimit = 385;     // every LENGTH together
constexpr int kConvertMemoTitleSumLimit = 193;
constexpr int kConvertTitleLimit = 14;    // a memo title from the header line
constexpr int kConvertExportFieldLimit = 240;
constexpr int kConvertLineLimit = kConvertSumLimit + 1;  // the bytes of a line that matter
// A quoted line: a record of nothing but separators gives 385 empty fields
// of three bytes each.
constexpr int kConvertExportLineSize = 3 * (kItemSize + 1) + 2;

// The item length table of "1 To PQD": one LENGTH a field, the field's width
// in the text file plus one.
struct ItemLengths {
  int16_t length[kConvertFields] = {};
};
// The mode's fields (9, 15 or 15; 0 for a mode without FILE CONVERT).
int convertFieldCount(int mode);
// The defaults, set again every time "1 To PQD" is chosen.
void defaultItemLengths(int mode, ItemLengths *lengths);
// Fields used: those before the first LENGTH of 0.
int usedFieldCount(const ItemLengths &lengths, int mode);
int lengthSum(const ItemLengths &lengths, int mode);
// The table can be used: the first LENGTH not 0 and the sum from 1 to 385
// (193 for memos with titles).
bool itemLengthsAcceptable(const ItemLengths &lengths, int mode, int memoTitles);

// --- reading ---------------------------------------------------------------

// The organizer's code of each byte 80h..FFh of the code page of a
// character code setting (1 to 5; others as 1), 0 where it has none.
const uint8_t *importTable(int characterCode);

// Lines of a text file, pulled through `fill` (returns the bytes it put in
// the buffer, 0 at the end, -1 for a read error).  A line ends with LF
// (CR LF or LF alone); 0x1A or the end of the input ends the last one.
constexpr int kTextReadSize = 32768;  // a read of the text file: few system calls for a large one
struct TextLineReader {
  int (*fill)(void *context, uint8_t *buffer, int size) = nullptr;
  void *context = nullptr;
  uint8_t buffer[kTextReadSize] = {};
  int start = 0, end = 0;
  bool finished = false;  // end of input or 0x1A seen
};
// 1 with the next line in `line` (its first `size` bytes, without the line
// end; the rest of a longer line is passed over), 0 after the last line, -1
// for a read error.
int readTextLine(TextLineReader *reader, uint8_t *line, int size, int *length);

// One field of a fixed-width line: cleaned, in the organizer's set.
struct ImportedField {
  uint8_t text[kConvertLengthLimit] = {};
  int length = 0;
};
struct ImportedLine {
  ImportedField field[kConvertFields];
  int fields = 0;
};
// Cuts a line into the used fields: field k the next LENGTH(k) - 1 bytes,
// bytes below 20h, 5Fh, 60h and 7Fh dropped, bytes from 80h through the
// import table (dropped when it gives 0), blanks around the text removed.
void splitFixedWidthLine(const uint8_t *line, int length, const ItemLengths &lengths, int mode,
                         int characterCode, ImportedLine *out);
// A file that is UTF-8 is read as UTF-8 rather than in the code page of the
// settings: a file in a DOS code page is almost never valid UTF-8.  Fed the
// file piece by piece, the check says whether everything before the end (or
// an end-of-file mark) is valid UTF-8 holding something beyond ASCII.
struct Utf8FileCheck {
  uint8_t carry[4] = {};  // a sequence cut by the end of a piece
  int carried = 0;
  bool invalid = false;
  bool beyondAscii = false;
  bool ended = false;  // an end-of-file mark was met
};
void checkUtf8Piece(Utf8FileCheck *check, const uint8_t *bytes, int length);
bool isUtf8File(const Utf8FileCheck &check);
// The line of a UTF-8 file: up to 4 bytes a character.
constexpr int kConvertUtf8LineLimit = 4 * kConvertLineLimit;
// The same cut for a line of a UTF-8 file: LENGTHs count characters (after
// composition, so an e and its combining accent are one), the ASCII rule
// drops the same bytes, and characters are converted to the organizer's
// set, the ones it lacks to their nearest plain letters.  The number of
// characters that did not arrive as themselves.
int splitFixedWidthUtf8Line(const uint8_t *line, int length, const ItemLengths &lengths, int mode,
                            ImportedLine *out);
// Memo titles from the header line: each field's text, at most 14
// characters, followed by ":"; an empty field gives no title.
struct MemoTitles {
  uint8_t text[kConvertFields][kConvertTitleLimit + 2] = {};
  int length[kConvertFields] = {};
};
void memoTitlesFromHeader(const ImportedLine &header, MemoTitles *titles);

enum ImportVerdict : int { kImportSkip = 0, kImportItem = 1, kImportShortened = 2 };
// The item of one line, normalized as a typed one is: kImportSkip for an
// empty line and for a Telephone or Business card item that a user could not
// have entered; kImportShortened for a memo whose titles made it longer than
// a record, cut after its last whole line that fits.
int buildImportedItem(const ImportedLine &line, int mode, const MemoTitles *titles, ItemBuffer *item);

// --- writing ---------------------------------------------------------------

// The ASCII byte "2 From PQD" writes for an organizer code from A0h.
uint8_t exportByte(uint8_t code);
// The quoted line of one item with CR LF; with memo titles the text of each
// line up to and including its first colon is left out and later colons are
// written as blanks.  Returns its length (at most kConvertExportLineSize).
int exportItemLine(const uint8_t *record, int mode, int memoTitles, uint8_t *out);
// 1 when every line of the memo has a title (text before a colon), with the
// header line of those titles in `out` and its length in *length.
int memoTitleHeader(const uint8_t *record, uint8_t *out, int *length);
