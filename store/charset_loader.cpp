/*
 * Chooses the character conversion for the rest of the run: the module's table when its entry
 * point can be reached and returns one, otherwise a table built here that knows only the
 * organizer's own codes. The first call of charsetFallback() runs load(), and later calls get the
 * pointer it kept, so a failed load is neither tried nor reported again.
 */
#include <cstdio>

#include "platform/private_module.h"
#include "store/charset_fallback.h"
#include "store/organizer_charset.h"

namespace {

int questionMarks(const char *text, int length, std::string *out) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
  int changes = 0;
  for (int at = 0; at < length;) {
    uint32_t codePoint = 0;
    int used = decodeUtf8(bytes + at, length - at, &codePoint);
    // A byte that does not decode is passed over singly, so the loop always moves on and ends.
    if (used <= 0) {
      used = 1;
      codePoint = 0xFFFD;
    }
    at += used;
    const int code = codePoint < 0x20 || codePoint == 0x7F ? static_cast<int>(codePoint) : organizerCodeOf(codePoint);
    if (code >= 0) {
      out->push_back(static_cast<char>(code));
    } else {
      out->push_back('?');
      ++changes;
    }
  }
  // Counts only the characters lost to '?', so 0 means that none was.
  return changes;
}

void unchanged(const char *text, int length, std::string *out) { out->append(text, static_cast<size_t>(length)); }

const CharsetFallback kWithoutModule = {questionMarks, unchanged};

const CharsetFallback *load() {
  std::string failure;
  auto entry = reinterpret_cast<CharsetFallbackEntry>(openPrivateModule(kCharsetModuleName, kCharsetModuleEntry, &failure));
  const CharsetFallback *fallback = entry != nullptr ? entry(organizerCodeOf) : nullptr;
  if (fallback == nullptr) {
    std::fprintf(stderr, "pqdtool: cannot load the character conversion: %s (characters outside the organizer's set become ?)\n",
                 failure.c_str());
    return &kWithoutModule;
  }
  return fallback;
}

}  // namespace

const CharsetFallback &charsetFallback() {
  static const CharsetFallback *fallback = load();
  return *fallback;
}
