// The quick look for the terms in a record held in memory.  Collation makes
// 0x15 and 0xF7 equal, and a separator equal to a text end; every other byte
// a term can hold compares equal only with itself, and never across the end
// of a field (the field separator differs from it).  For a term of those
// bytes, what the rules can take is exactly an equal run of bytes, so a
// record in which the run is missing cannot match, and one in which it is
// found is handed to the rules.
#include <cstring>

#include "store/search.h"

namespace {

bool comparesOnlyWithItself(uint8_t byte) { return byte != 0x15 && byte != 0xF7 && byte != kTextEnd; }

// The term as bytes at a field start: offset 0 or just after a separator.
bool atAFieldStart(const uint8_t *text, int end, const uint8_t *term, int length) {
  int start = 0;
  for (;;) {
    if (start + length <= end && std::memcmp(text + start, term, length) == 0) {
      return true;
    }
    const void *separator = std::memchr(text + start, kFieldSeparator, end - start);
    if (separator == nullptr) {
      return false;
    }
    start = static_cast<int>(static_cast<const uint8_t *>(separator) - text) + 1;
  }
}

// The term as bytes at the start of field 1 (after the first separator).
bool atTheSecondField(const uint8_t *text, int end, const uint8_t *term, int length) {
  const void *separator = std::memchr(text, kFieldSeparator, end);
  if (separator == nullptr) {
    return false;
  }
  int start = static_cast<int>(static_cast<const uint8_t *>(separator) - text) + 1;
  return start + length <= end && std::memcmp(text + start, term, length) == 0;
}

bool anywhere(const uint8_t *text, int end, const uint8_t *term, int length) {
  const uint8_t first = term[0];
  int at = 0;
  while (at + length <= end) {
    const void *found = std::memchr(text + at, first, end - length + 1 - at);
    if (found == nullptr) {
      return false;
    }
    at = static_cast<int>(static_cast<const uint8_t *>(found) - text);
    if (std::memcmp(text + at + 1, term + 1, length - 1) == 0) {
      return true;
    }
    ++at;
  }
  return false;
}

}  // namespace

SearchPlan planSearch(int kind, const SearchTerms &terms, int rule) {
  SearchPlan plan;
  plan.terms = &terms;
  plan.kind = static_cast<int16_t>(kind);
  plan.rule = static_cast<int16_t>(rule);
  bool anyTerm = false;
  plan.quick = true;
  for (int t = 0; t < terms.count; ++t) {
    const uint8_t *term = terms.buffer + terms.start[t];
    for (int i = 0; i < terms.length[t]; ++i) {
      plan.quick = plan.quick && comparesOnlyWithItself(term[i]);
    }
    anyTerm = anyTerm || terms.length[t] > 0;
  }
  // Without a term to look for, the rules alone decide.
  plan.quick = plan.quick && anyTerm;
  return plan;
}

bool matchesHeldRecord(const SearchPlan &plan, const uint8_t *bytes, int length, int textEnd) {
  const SearchTerms &terms = *plan.terms;
  if (plan.quick) {
    const bool single = terms.count == 1;
    for (int t = 0; t < terms.count; ++t) {
      const int n = terms.length[t];
      if (n == 0) {
        continue;
      }
      const uint8_t *term = terms.buffer + terms.start[t];
      bool found = false;
      if (plan.kind == kSearchAnywhere) {
        found = anywhere(bytes, textEnd, term, n);
      } else if (single && plan.rule == kRuleName) {
        found = n <= textEnd && std::memcmp(bytes, term, n) == 0;
      } else if (single && plan.rule == kRuleCardName) {
        found = atTheSecondField(bytes, textEnd, term, n);
      } else {
        found = atAFieldStart(bytes, textEnd, term, n);
      }
      if (!found) {
        return false;
      }
    }
  }
  uint8_t record[kItemSize];
  if (length > 0) {
    std::memcpy(record, bytes, length);
  }
  std::memset(record + length, 0, kItemSize - length);
  return plan.kind == kSearchAnywhere ? matchesAnywhere(record, terms)
                                      : matchesFieldStart(record, terms, plan.rule);
}
