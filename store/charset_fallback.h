// The part of the character set conversion that needs ICU: composition (NFC)
// and the nearest plain letters of what the organizer's set lacks.  It lives
// in the module pqdtool-charset.so, loaded the first time a text beyond ASCII
// is converted, so that a start (and every run that converts only ASCII)
// never maps ICU, which takes most of a bare start.
#pragma once
#include <cstdint>
#include <string>

struct CharsetFallback {
  // utf8ToOrganizer for a text that is not plain ASCII.
  int (*toOrganizer)(const char *text, int length, std::string *out);
  // The composed form (NFC), appended to `out`.
  void (*compose)(const char *text, int length, std::string *out);
};

// The module's entry point; `codeOf` is organizerCodeOf, handed over so the
// module needs nothing from the program that loads it.
using CharsetFallbackEntry = const CharsetFallback *(*)(int (*codeOf)(uint32_t));
constexpr const char *kCharsetModuleName = "pqdtool-charset.so";
constexpr const char *kCharsetModuleEntry = "pqdCharsetFallback";

// The module's conversions, loaded once.  Without the module (a broken
// installation) a message on stderr, once, and a conversion that keeps the
// characters of the set and gives '?' for every other.
const CharsetFallback &charsetFallback();
