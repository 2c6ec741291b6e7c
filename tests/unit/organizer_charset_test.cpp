// The organizer's character set against UTF-8: every letter goes out and
// comes back as itself, what the set lacks becomes plain letters with a
// count, and bytes without a character survive a round trip.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "store/organizer_charset.h"

namespace {

std::string toOrganizer(const std::string &utf8, int *changes = nullptr) {
  std::string out;
  const int n = utf8ToOrganizer(utf8.data(), static_cast<int>(utf8.size()), &out);
  if (changes != nullptr) {
    *changes = n;
  }
  return out;
}

std::string toUtf8(const std::string &organizer) {
  std::string out;
  organizerToUtf8(reinterpret_cast<const uint8_t *>(organizer.data()), static_cast<int>(organizer.size()), &out);
  return out;
}

}  // namespace

TEST(OrganizerCharsetTest, EveryTextByteGoesOutAndComesBackAsItself) {
  std::set<uint32_t> seen;
  for (int code = 1; code < 0x100; ++code) {
    if (code == 0x8E || code == 0x8F || code == 0xFF) {
      continue;  // structure, never inside a field's text
    }
    const std::string byte(1, static_cast<char>(code));
    const std::string utf8 = toUtf8(byte);
    int changes = -1;
    const std::string back = toOrganizer(utf8, &changes);
    if (code < 0x20 || code == 0x7F) {
      EXPECT_EQ(back, byte) << code;  // controls are the caller's
      continue;
    }
    if (code == 0x5F || code == 0x60) {
      EXPECT_EQ(changes, 1) << code;  // drawn, but never stored
      continue;
    }
    EXPECT_EQ(back, byte) << code;
    EXPECT_EQ(changes, 0) << code;
    uint32_t codePoint = 0;
    ASSERT_GT(decodeUtf8(reinterpret_cast<const uint8_t *>(utf8.data()), static_cast<int>(utf8.size()), &codePoint), 0);
    EXPECT_TRUE(seen.insert(codePoint).second) << "two codes share U+" << std::hex << codePoint;
  }
  // The organizer's letters are the Unicode ones a user expects.
  EXPECT_EQ(toUtf8("M\xC4LLER \xB1\xCD\xDF\xC8"), "M\xC3\x9CLLER \xC3\xA9\xC3\x9F\xCE\xA9\xC5\x92");
  // Bytes without a character leave as Private Use code points.
  EXPECT_EQ(toUtf8("\x9C"), "\xEE\x82\x9C");
}

TEST(OrganizerCharsetTest, WhatTheSetLacksBecomesPlainLettersAndIsCounted) {
  struct Case {
    const char *utf8;
    const char *organizer;
    int changes;
  } cases[] = {
      {"SMITH 555-0101", "SMITH 555-0101", 0},
      {"M\xC3\xBCller", "M\xD4ller", 0},                    // in the set
      {"Mu\xCC\x88ller", "M\xD4ller", 0},                   // decomposed: composed first
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "L\xB3" "dz", 2},       // L stroke, z acute
      {"\xC4\x8C\x65\x73k\xC3\xBD", "Cesky", 2},             // C caron, y acute
      {"\xD0\x96\xD1\x83k", "Zuk", 2},                      // Cyrillic, in Latin letters
      {"\xEF\xAC\x81le", "file", 1},                        // the fi ligature
      {"\xE2\x98\x83", "?", 1},                             // a snowman has no letter
      {"a\xE2\x80\x8D" "b", "ab", 1},                       // a zero-width joiner is dropped
      {"john_doe`s", "john-doe's", 2},
      {"bad \xFF byte", "bad ? byte", 1},
      {"\xEE\x82\x9C", "\x9C", 0},                          // a Private Use byte comes back
      {"\xEE\x82\x8E", "?", 1},                             // ... but never as a separator
      {"\xEE\x81\x9F\xEE\x81\xA0", "??", 2},                 // ... nor as the low line or grave
      {"tab\there\n", "tab\there\n", 0},                    // controls are the caller's
  };
  for (const Case &c : cases) {
    int changes = -1;
    EXPECT_EQ(toOrganizer(c.utf8, &changes), c.organizer) << c.utf8;
    EXPECT_EQ(changes, c.changes) << c.utf8;
  }
}

TEST(OrganizerCharsetTest, DecodingRefusesWhatIsNotUTF8) {
  struct Case {
    const char *bytes;
    int length;
    int used;
  } cases[] = {
      {"A", 1, 1},
      {"\xC3\xA9", 2, 2},
      {"\xC3", 1, 0},                  // cut short
      {"\xE2\x82", 2, 0},
      {"\xC0\x80", 2, -1},             // overlong
      {"\xE0\x80\x80", 3, -1},
      {"\xED\xA0\x80", 3, -1},         // a surrogate
      {"\xF4\x90\x80\x80", 4, -1},     // beyond U+10FFFF
      {"\xF0\x9F\x98\x80", 4, 4},
      {"\x80", 1, -1},
      {"\xC3(", 2, -1},
  };
  for (const Case &c : cases) {
    uint32_t codePoint = 0;
    EXPECT_EQ(decodeUtf8(reinterpret_cast<const uint8_t *>(c.bytes), c.length, &codePoint), c.used)
        << std::hex << int(static_cast<uint8_t>(c.bytes[0]));
  }
}
