// DataItem text: the collating order, fields, display lines, the clean-up
// before storing, and the secret area's transform.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/itemtext.h"
#include "tests/unit/store_fixture.h"

namespace {

using storetest::Bytes;
using storetest::record;
using storetest::text;

// Checks the item text functions on records of 384 bytes, in which 0x8E separates fields, 0x8F
// breaks a line, and 0xFF or 0x00 ends the text. Most cases are written as readable strings, which
// text() turns into record bytes; they then go through one function and its result is compared
// with a worked-out value. The tests share no state, so they can run in any order. Texts that fill
// the record matter most, since they have no end byte and only the 384 limit stops a walk. sign()
// reduces a comparison result to -1, 0 or 1, so that the cases fix its direction and not its size.
int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Raw bytes (no text end added), padded with zeros to 384.
Bytes raw(const std::string &readable) {
  // The record's 384 bytes and two behind it, all zero: a text shorter than the record meets 0x00
  // as its end.
  Bytes r(386, 0);
  std::string t = text(readable);
  std::memcpy(r.data(), t.data(), t.size() < 386 ? t.size() : 386);
  return r;
}

struct CompareCase {
  const char *name;
  std::string record;
  std::string text;
  // Where the comparison starts in `record` only; `text` is read from its first byte. With
  // "AB|CE", "CD" and offset 3, C meets C, then E meets D, and the result is positive.
  int offset;
  int expected;  // sign
};

TEST(ItemTextCompare, CollatingOrder) {
  const std::string full(384, 'A');
  const CompareCase cases[] = {
      {"shorter first field sorts first", "AB", "AB C", 0, -1},
      {"end of field before small letter", "AB", "ABa", 0, -1},
      {"byte order, capitals first", "Ab", "AZ", 0, 1},
      {"line break after every byte", "A~B", "A\xF5", 0, 1},
      {"0xF7 before the space", "\xF7", " ", 0, -1},
      {"0xF7 after 0x14", "\xF7", "\x14", 0, 1},
      {"fields ending together are equal", "AB|X", "AB\xFF", 0, 0},
      {"the second field is never looked at", "AB|X", "AB|Y", 0, 0},
      {"separator and text end are the same end", "AB|", "AB\xFF", 0, 0},
      {"from an offset", "AB|CD", "CD", 3, 0},
      {"from an offset, differing", "AB|CE", "CD", 3, 1},
      {"offset 384 compares nothing", "A", "B", 384, 0},
      {"both texts end in 0x00", "A", "A", 0, 0},
      {"a text that fills the record", full, full, 0, 0},
  };
  for (const CompareCase &c : cases) {
    Bytes r = raw(c.record);
    Bytes t = raw(c.text);
    EXPECT_EQ(sign(compareItemText(r.data(), t.data(), c.offset)), c.expected) << c.name;
  }
  // A letter against the 0x00 that ends a shorter text is greater.
  Bytes a = raw("AB");
  Bytes b = raw("A");
  EXPECT_GT(compareItemText(a.data(), b.data(), 0), 0);
}

// At most n bytes take part: "ABC" and "ABD" agree for n = 2 and differ for n = 3. An end of field
// inside those n bytes counts as a difference, so a term cannot run on into the next field.
TEST(ItemTextCompare, BoundedComparisonNeverMatchesAcrossFields) {
  struct Case {
    std::string record;
    std::string term;
    int offset;
    int n;
    bool equal;
  } cases[] = {
      {"ABC", "ABD", 0, 2, true},
      {"ABC", "ABD", 0, 3, false},
      {"AB|CD", "ABC", 0, 3, false},   // the separator is a difference
      {"AB\xFF", "ABC", 0, 3, false},  // and so is the text end
      {"XY|SMITH", "SMI", 3, 3, true},
      {"a", "A", 0, 1, false},  // case matters
  };
  for (const Case &c : cases) {
    Bytes r = raw(c.record);
    Bytes t = raw(c.term);
    EXPECT_EQ(compareItemTextN(r.data(), t.data(), c.offset, c.n) == 0, c.equal) << c.record << " / " << c.term;
  }
}

TEST(ItemTextFields, SpansLengthsAndFinding) {
  struct Case {
    std::string bytes;
    int offset;
    // From the offset on, span counts the field with its separator, length leaves the separator
    // out, and textLen runs to the text end across fields. "AB|CD" gives 3, 2 and 5 from offset 0.
    int span, length, textLen;
  } cases[] = {
      {"AB|CD\xFF", 0, 3, 2, 5},
      {"AB|CD\xFF", 3, 2, 2, 2},
      {"|", 0, 1, 0, 1},
      {"", 0, 0, 0, 0},
      {"AB\xFF|CD", 0, 2, 2, 2},  // nothing after the text end counts
  };
  for (const Case &c : cases) {
    Bytes t = raw(c.bytes);
    EXPECT_EQ(fieldSpan(t.data(), c.offset), c.span) << c.bytes;
    EXPECT_EQ(fieldLength(t.data(), c.offset), c.length) << c.bytes;
    EXPECT_EQ(textLength(t.data(), c.offset), c.textLen) << c.bytes;
  }
  // A text of 384 bytes has no end byte: everything stops at the record's end.
  Bytes full(386, 'A');
  // Letters behind the record expose a walk that passes byte 384: from offset 380 the length would
  // come out as 6 instead of 4.
  full[384] = 'B';
  full[385] = 'B';
  EXPECT_EQ(fieldSpan(full.data(), 0), 384);
  EXPECT_EQ(fieldLength(full.data(), 380), 4);
  EXPECT_EQ(textLength(full.data(), 0), 384);
  EXPECT_EQ(textLength(full.data(), 384), 0);
}

TEST(ItemTextFields, FindField) {
  struct Case {
    std::string bytes;
    int k;
    int offset;  // -1 none
  } cases[] = {
      {"A|B|C\xFF", 0, 0}, {"A|B|C\xFF", 1, 2}, {"A|B|C\xFF", 2, 4}, {"A|B|C\xFF", 3, -1},
      {"A|\xFF", 1, -1},   // a separator right before the text end
      {"A||C\xFF", 1, 2},  // an empty field in the middle is a field
      {"A||C\xFF", 2, 3},  {"\xFF", 1, -1},
  };
  for (const Case &c : cases) {
    Bytes t = raw(c.bytes);
    const uint8_t *found = findField(static_cast<const uint8_t *>(t.data()), c.k);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - t.data()), c.offset) << c.bytes << " k=" << c.k;
  }
  // With a separator in every byte, field k starts at byte k. Field 383 is the last that starts
  // inside the record; field 384 would start behind it.
  Bytes separators(386, 0x8E);
  EXPECT_EQ(findField(static_cast<const uint8_t *>(separators.data()), 383), separators.data() + 383);
  EXPECT_EQ(findField(static_cast<const uint8_t *>(separators.data()), 384), nullptr);
}

TEST(ItemTextFields, SpanUntilAny) {
  Bytes t = raw("ABC:DE");
  const uint8_t colon[] = ":";
  const uint8_t none[] = "";
  // The stop bytes are a set, so their order does not matter: D at 4 is found before E at 5,
  // though E is listed first.
  const uint8_t letters[] = "ED";
  EXPECT_EQ(spanUntilAny(t.data(), colon, 10), 3);
  EXPECT_EQ(spanUntilAny(t.data(), colon, 2), 2);
  EXPECT_EQ(spanUntilAny(t.data(), none, 100), 6);  // the 0x00 after the text
  EXPECT_EQ(spanUntilAny(t.data(), letters, 100), 4);
}

struct SplitCase {
  const char *name;
  std::string bytes;
  int width;
  // Expected line lengths, with the separator or break that ends a line counted in. "AB|CD" gives
  // 3 and 2; after 32 letters at width 32 the separator no longer fits and makes a line of 1.
  std::vector<int> lines;
};

TEST(ItemTextLines, SplitLines) {
  const SplitCase cases[] = {
      {"separator after a full line is a line of its own", std::string(32, 'A') + "|B", 32, {32, 1, 1}},
      {"schedule width", std::string(26, 'A') + "|B", 26, {26, 1, 1}},
      {"fields", "AB|CD", 32, {3, 2}},
      {"line breaks end lines and count in them", "A~~B", 32, {2, 1, 1}},
      {"long field", std::string(70, 'A'), 32, {32, 32, 6}},
      {"long field, schedule", std::string(70, 'A'), 26, {26, 26, 18}},
      {"empty", "", 32, {}},
      {"text end stops the walk", "AB\xFF" "CD", 32, {2}},
  };
  for (const SplitCase &c : cases) {
    ItemBuffer item{};
    std::string t = text(c.bytes);
    std::memcpy(item.text, t.data(), t.size());
    LineLengths lines;
    // Filled with a nonzero value, so that entries splitLines leaves untouched fail the check for
    // closing zeros.
    std::memset(lines.length, 0x77, sizeof lines.length);
    int n = splitLines(&item, &lines, c.width);
    // Must stop the test on a wrong count, because the loop below uses n to index the expected
    // lengths.
    ASSERT_EQ(n, static_cast<int>(c.lines.size())) << c.name;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(lines.length[i], c.lines[i]) << c.name << " line " << i;
    }
    for (size_t i = n; i < sizeof lines.length; ++i) {
      ASSERT_EQ(lines.length[i], 0) << c.name << ": the list is closed with zeros";
    }
  }
  // 384 characters without an end byte: the walk stops at the record's end.
  ItemBuffer full{};
  std::memset(full.text, 'A', sizeof full.text);
  LineLengths lines{};
  // 384 / 32 = 12 full lines. The call after it refills the same list, and the check of entry 14
  // reads that second result.
  EXPECT_EQ(splitLines(&full, &lines, 32), 12);
  EXPECT_EQ(splitLines(&full, &lines, 26), 15);  // 14 x 26 + 20
  EXPECT_EQ(lines.length[14], 20);
}

TEST(ItemTextLines, NormalizeBeforeStoring) {
  struct Case {
    const char *name;
    std::string before;
    std::string after;  // the stored text before its end byte
  } cases[] = {
      {"breaks before a separator and at the end go", "A~|B~", "A|B"},
      {"an empty middle field stays, trailing ones go", "A||B||", "A||B"},
      {"breaks inside a field stay", "A~~B", "A~~B"},
      {"a field of breaks only is empty", "A|~|", "A"},
      {"what follows the text end goes", "A\xFF" "XYZ", "A"},
      {"nothing at all", "||~", ""},
  };
  for (const Case &c : cases) {
    ItemBuffer item{};
    // Leftovers behind the text: the whole record is compared below, so filler that survives the
    // clean-up fails the case.
    std::memset(item.text, 0x55, 384);
    std::string t = text(c.before);
    std::memcpy(item.text, t.data(), t.size());
    // Ends the input before the filler, which would otherwise be read as part of the text.
    item.text[t.size()] = 0x00;
    LineLengths lines{};
    normalizeItemText(&item, &lines, kCardLineWidth);
    Bytes expected = record(c.after);
    EXPECT_EQ(Bytes(item.text, item.text + 384), expected) << c.name;
    // The line lengths must describe the cleaned text, not the one passed in: for "A||B||" they
    // add up to 4, the size of "A||B".
    int total = 0;
    for (int i = 0; lines.length[i] != 0; ++i) {
      total += lines.length[i];
    }
    EXPECT_EQ(total, static_cast<int>(text(c.after).size())) << c.name;
  }
  // A full record keeps all its 384 bytes; one that ends in a break loses it
  // and gets its end byte.
  ItemBuffer full{};
  std::memset(full.text, 'A', 384);
  LineLengths lines{};
  normalizeItemText(&full, &lines, kCardLineWidth);
  EXPECT_EQ(Bytes(full.text, full.text + 384), Bytes(384, 'A'));
  full.text[383] = 0x8F;
  normalizeItemText(&full, &lines, kCardLineWidth);
  EXPECT_EQ(full.text[383], 0xFF);
  EXPECT_EQ(full.text[382], 'A');
}

TEST(ItemTextScramble, KnownBytesAndRoundTrip) {
  // ((1 + 2) ^ 5A, (2 + 3) ^ 5A, (3 + 0) ^ 5A, (0 + 0) ^ 5A ..., byte 383 kept.
  Bytes r(384, 0);
  r[0] = 1;
  r[1] = 2;
  r[2] = 3;
  // Nonzero, to show that byte 382 still takes in its neighbour: (0 + 0x80) ^ 0x5A = 0xDA. Byte
  // 383 has no neighbour in its record and stays as it is, which gives the way back its starting
  // point: (0xDA ^ 0x5A) - 0x80 = 0 restores byte 382, and so on down to byte 0.
  r[383] = 0x80;
  scrambleRecords(0x5A, r.data(), 1);
  EXPECT_EQ(r[0], 0x59);
  EXPECT_EQ(r[1], 0x5F);
  EXPECT_EQ(r[2], 0x59);
  EXPECT_EQ(r[3], 0x5A);
  EXPECT_EQ(r[382], (0x80 ^ 0x5A));
  EXPECT_EQ(r[383], 0x80);

  // The fixed seed gives the same bytes on every run. Random bytes also bring sums above 255,
  // which the small values above do not reach.
  std::mt19937 random(7);
  // Key 0x00 changes nothing in the XOR, so that round checks the adding alone.
  for (int key : {0x00, 0x01, 0x7F, 0xFF}) {
    Bytes plain(3 * 384);
    for (uint8_t &b : plain) {
      b = static_cast<uint8_t>(random());
    }
    Bytes work = plain;
    scrambleRecords(static_cast<uint8_t>(key), work.data(), 3);
    EXPECT_EQ(work, storetest::scrambled(plain, static_cast<uint8_t>(key))) << key;
    // Three records in one call show that the chain breaks at each record's end: byte 383 must not
    // take in the first byte of the next record.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(work[i * 384 + 383], plain[i * 384 + 383]) << "the last byte of each record stays";
    }
    unscrambleRecords(static_cast<uint8_t>(key), work.data(), 3);
    EXPECT_EQ(work, plain) << key;
  }
}

}  // namespace
