/*
 * Turns fields into one-line text and back, and builds the keys by which items are compared. Both
 * key functions join escaped fields with TABs; since escapeField() leaves no raw TAB inside a
 * field, {"a", "b"} and a single field holding a TAB between a and b give different keys.
 */
#include "sync/sync_record.h"

namespace pqdsync {

std::string escapeField(const std::string &field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

bool unescapeField(const std::string &text, std::string *field) {
  field->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *field += text[i];
      continue;
    }
    // A backslash that ends the text is refused like an unknown escape; *field then holds only the
    // part decoded so far.
    if (++i == text.size()) {
      return false;
    }
    switch (text[i]) {
      case 't': *field += '\t'; break;
      case 'n': *field += '\n'; break;
      case 'r': *field += '\r'; break;
      case '\\': *field += '\\'; break;
      default: return false;
    }
  }
  return true;
}

std::string contentKey(const Fields &fields) {
  // Trailing empty fields say nothing: an item is the same with or without them.
  size_t used = fields.size();
  // Only the tail is cut: {"A", "", ""} gives "A", while {"", "B", ""} keeps its leading TAB.
  while (used > 0 && fields[used - 1].empty()) {
    --used;
  }
  std::string key;
  for (size_t i = 0; i < used; ++i) {
    if (i > 0) {
      key += '\t';
    }
    key += escapeField(fields[i]);
  }
  return key;
}

std::string keyOf(const ModeRules &rules, const Fields &fields) {
  std::string key;
  for (size_t i = 0; i < rules.keyFields.size(); ++i) {
    if (i > 0) {
      key += '\t';
    }
    size_t k = static_cast<size_t>(rules.keyFields[i]);
    // A field the item lacks counts as empty, but its TAB stays, so the later key fields keep
    // their places.
    if (k < fields.size()) {
      key += escapeField(fields[k]);
    }
  }
  return key;
}

}  // namespace pqdsync
