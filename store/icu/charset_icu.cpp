// The conversions that need ICU, built as the module pqdtool-charset.so
// (see store/charset_fallback.h); the program loads it the first time a text
// beyond ASCII is converted.
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "store/charset_fallback.h"
#include "store/itemtext.h"
#include "store/organizer_charset.h"

namespace {

constexpr uint8_t kLowLine = 0x5F;
constexpr uint8_t kGrave = 0x60;

int (*codeOf)(uint32_t codePoint) = nullptr;  // organizerCodeOf of the program

// ICU's Latin transliteration: other scripts to Latin letters, then the
// Latin letters that the set lacks to plain ones.
icu::Transliterator *plainLetters() {
  static std::unique_ptr<icu::Transliterator> transliterator;
  static bool tried = false;
  if (!tried) {
    tried = true;
    UErrorCode status = U_ZERO_ERROR;
    transliterator.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
      transliterator.reset();
    }
  }
  return transliterator.get();
}

// What a character that the set lacks becomes: its transliteration where
// every letter of that is in the set, else '?'.  Nothing at all for the
// characters that only shape text (zero-width joiners, the byte order mark).
void appendNearest(const icu::UnicodeString &run, std::string *out) {
  icu::UnicodeString plain = run;
  if (icu::Transliterator *transliterator = plainLetters()) {
    transliterator->transliterate(plain);
  }
  for (int32_t i = 0; i < plain.length(); i = plain.moveIndex32(i, 1)) {
    const UChar32 c = plain.char32At(i);
    const int code = codeOf(static_cast<uint32_t>(c));
    if (code >= 0) {
      out->push_back(static_cast<char>(code));
    } else if (c == kLowLine) {
      out->push_back('-');
    } else if (c == kGrave) {
      out->push_back('\'');
    } else if (u_charType(c) == U_FORMAT_CHAR) {
      continue;
    } else {
      out->push_back('?');
    }
  }
}

icu::UnicodeString composed(const char *text, int length) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text, length));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString result = nfc->normalize(unicode, status);
    if (U_SUCCESS(status)) {
      return result;
    }
  }
  return unicode;
}

int toOrganizer(const char *text, int length, std::string *out) {
  int changes = 0;
  // Invalid sequences become U+FFFD on the way in, which has no plain letter.
  const icu::UnicodeString unicode = composed(text, length);
  icu::UnicodeString run;  // characters the set lacks, transliterated together
  int runLength = 0;
  auto flush = [&]() {
    if (runLength > 0) {
      appendNearest(run, out);
      changes += runLength;
      run.remove();
      runLength = 0;
    }
  };
  for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
    const UChar32 c = unicode.char32At(i);
    int code = codeOf(static_cast<uint32_t>(c));
    if (c < 0x20 || c == 0x7F) {
      code = c;
    } else if (c >= static_cast<UChar32>(kPrivateByteBase) && c < static_cast<UChar32>(kPrivateByteBase + 0x100)) {
      const uint8_t byte = static_cast<uint8_t>(c - kPrivateByteBase);
      // A byte that would end a field or the text cannot come back this way,
      // nor the ASCII signs that are drawn but never stored.
      const bool neverStored = byte >= 0x20 && byte < 0x7F && codeOf(byte) < 0;
      if (byte != 0 && byte != kFieldSeparator && byte != kLineBreak && byte != kTextEnd && !neverStored) {
        code = byte;
      }
    }
    if (code >= 0) {
      flush();
      out->push_back(static_cast<char>(code));
    } else {
      run.append(c);
      ++runLength;
    }
  }
  flush();
  return changes;
}

void compose(const char *text, int length, std::string *out) { composed(text, length).toUTF8String(*out); }

const CharsetFallback kIcu = {toOrganizer, compose};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CharsetFallback *pqdCharsetFallback(int (*organizerCodeOf)(uint32_t)) {
  codeOf = organizerCodeOf;
  return &kIcu;
}
