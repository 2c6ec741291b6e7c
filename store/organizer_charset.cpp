/*
 * Converts record text between the organizer's one-byte codes and UTF-8. On the way out each byte
 * is looked up as a code point and then encoded, with a Private Use code point for a byte that has
 * no character. On the way in, pure ASCII is handled here byte by byte, while text with a byte of
 * 80h or more goes whole to charsetFallback(). Both lookup directions share one table, filled from
 * the font's table at first use. The two record conversions append to the caller's string without
 * clearing it.
 */
#include "store/organizer_charset.h"

#include "art/art_tables.h"
#include "store/charset_fallback.h"
#include "store/itemtext.h"

namespace {

constexpr uint8_t kLowLine = 0x5F;
constexpr uint8_t kGrave = 0x60;
constexpr uint8_t kFirstLetter = 0xA0;  // the organizer's letters and signs
constexpr uint8_t kLastLetter = 0xF7;

// Code point to organizer code for the letters and signs, built once from the
// font's table.
struct ReverseTable {
  bool built = false;
  uint32_t codePoint[kLastLetter - kFirstLetter + 1] = {};
};
ReverseTable reverseTable;

const ReverseTable &letters() {
  if (!reverseTable.built) {
    for (int code = kFirstLetter; code <= kLastLetter; ++code) {
      reverseTable.codePoint[code - kFirstLetter] = kProgramFontUnicode[code];
    }
    reverseTable.built = true;
  }
  return reverseTable;
}

}  // namespace

// 7Fh to 9Fh and F8h to FFh fall through to 0, which covers the separators 8Dh to 8Fh and the text
// end FFh.
uint32_t organizerCodePoint(uint8_t code) {
  if (code >= 0x20 && code < 0x7F) {
    return code;
  }
  if (code >= kFirstLetter && code <= kLastLetter) {
    return letters().codePoint[code - kFirstLetter];
  }
  return 0;
}

int organizerCodeOf(uint32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) {
    return codePoint == kLowLine || codePoint == kGrave ? -1 : static_cast<int>(codePoint);
  }
  // Turns away control characters and 7Fh to 9Fh before the table is searched, so a code point of
  // 0 cannot match a table entry that holds 0.
  if (codePoint < 0xA0) {
    return -1;
  }
  const ReverseTable &table = letters();
  // A linear scan of 88 entries; if two codes share a code point, the lower code wins.
  for (int code = kFirstLetter; code <= kLastLetter; ++code) {
    if (table.codePoint[code - kFirstLetter] == codePoint) {
      return code;
    }
  }
  return -1;
}

// *codePoint is written only when the result is positive. Example: E2 82 AC starts with value 2,
// becomes 82h after the second byte and 20ACh after the third, and 3 is returned.
int decodeUtf8(const uint8_t *text, int length, uint32_t *codePoint) {
  if (length <= 0) {
    return 0;
  }
  const uint8_t lead = text[0];
  int size = 0;
  uint32_t value = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    *codePoint = lead;
    // C0h and C1h are left out of the two-byte leads below because they could only spell ASCII in
    // an overlong form.
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  for (int i = 1; i < size; ++i) {
    if (i >= length) {
      // Reached only when the bytes so far are valid, so a caller can take 0 as "more bytes
      // needed"; a bad byte before the end has already given -1.
      return 0;
    }
    if ((text[i] & 0xC0) != 0x80) {
      return -1;
    }
    value = (value << 6) | (text[i] & 0x3F);
    // Overlong forms and the values beyond the range show by the second byte.
    if (i == 1 && size == 3 && ((lead == 0xE0 && text[1] < 0xA0) || (lead == 0xED && text[1] >= 0xA0))) {
      return -1;
    }
    // F0 followed by less than 90h would stay under 10000h, and F4 90 would start at 110000h.
    // Testing at the second byte gives -1 even when the rest of the sequence is cut off.
    if (i == 1 && size == 4 && ((lead == 0xF0 && text[1] < 0x90) || (lead == 0xF4 && text[1] >= 0x90))) {
      return -1;
    }
  }
  if (value < least) {
    return -1;
  }
  *codePoint = value;
  return size;
}

void appendUtf8(std::string *out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

void organizerToUtf8(const uint8_t *text, int length, std::string *out) {
  for (int i = 0; i < length; ++i) {
    const uint32_t codePoint = organizerCodePoint(text[i]);
    // Byte 80h has no character, so it leaves as U+E080, the bytes EE 82 80.
    appendUtf8(out, codePoint != 0 ? codePoint : kPrivateByteBase + text[i]);
  }
}

int utf8ToOrganizer(const char *text, int length, std::string *out) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
  // Plain ASCII, the usual case, needs neither ICU nor a copy.
  bool ascii = true;
  for (int i = 0; i < length && ascii; ++i) {
    ascii = bytes[i] < 0x80;
  }
  int changes = 0;
  if (ascii) {
    for (int i = 0; i < length; ++i) {
      // These two have no organizer code, so they become a hyphen and an apostrophe, one change
      // each. Control characters take the other branch and pass unchanged.
      if (bytes[i] == kLowLine || bytes[i] == kGrave) {
        out->push_back(bytes[i] == kLowLine ? '-' : '\'');
        ++changes;
      } else {
        out->push_back(text[i]);
      }
    }
    return changes;
  }
  return changes + charsetFallback().toOrganizer(text, length, out);
}

std::string composeUtf8(const char *text, int length) {
  // Plain ASCII is its own composed form.
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
  bool ascii = true;
  for (int i = 0; i < length && ascii; ++i) {
    ascii = bytes[i] < 0x80;
  }
  std::string out;
  if (ascii) {
    out.assign(text, static_cast<size_t>(length));
  } else {
    charsetFallback().compose(text, length, &out);
  }
  return out;
}
