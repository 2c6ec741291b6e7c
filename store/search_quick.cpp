// The quick look for the terms in a record held in memory, and the walk over
// the items that uses it.  Collation makes 0x15 and 0xF7 equal, and a
// separator equal to a text end; every other byte a term can hold compares
// equal only with itself, and never across the end of a field (the field
// separator differs from it).  For a term of those bytes, what the rules can
// take is exactly an equal run of bytes, so a record in which the run is
// missing cannot match, and one in which it is found is handed to the rules.
#include <cstring>

#include "store/items_internal.h"
#include "store/search.h"

namespace {

bool comparesOnlyWithItself(uint8_t byte) { return byte != 0x15 && byte != 0xF7 && byte != kTextEnd; }

bool startsWith(const uint8_t *text, int start, int end, const uint8_t *term, int length) {
  return start + length <= end && std::memcmp(text + start, term, length) == 0;
}

// The term as bytes at a field start: offset 0 or just after a separator.
bool atAFieldStart(const uint8_t *text, int end, const uint8_t *term, int length) {
  int start = 0;
  for (;;) {
    if (startsWith(text, start, end, term, length)) {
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
  return separator != nullptr &&
         startsWith(text, static_cast<int>(static_cast<const uint8_t *>(separator) - text) + 1, end, term, length);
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

// false when the record cannot match; true hands it to the rules.
inline bool mayMatch(const SearchPlan &plan, const uint8_t *text, int end) {
  for (int t = 0; t < plan.lookCount; ++t) {
    const uint8_t *term = plan.lookTerm[t];
    const int length = plan.lookLength[t];
    bool found = false;
    switch (plan.look) {
      case kLookAtTextStart:
        found = startsWith(text, 0, end, term, length);
        break;
      case kLookAtSecondField:
        found = atTheSecondField(text, end, term, length);
        break;
      case kLookAtFieldStarts:
        found = atAFieldStart(text, end, term, length);
        break;
      default:
        found = anywhere(text, end, term, length);
        break;
    }
    if (!found) {
      return false;
    }
  }
  return true;
}

bool byTheRules(const SearchPlan &plan, const uint8_t *record) {
  return plan.kind == kSearchAnywhere ? matchesAnywhere(record, *plan.terms)
                                      : matchesFieldStart(record, *plan.terms, plan.rule);
}

void expand(const uint8_t *bytes, int length, uint8_t *record) {
  if (length > 0) {
    std::memcpy(record, bytes, length);
  }
  std::memset(record + length, 0, kItemSize - length);
}

}  // namespace

SearchPlan planSearch(int kind, const SearchTerms &terms, int rule) {
  SearchPlan plan;
  plan.terms = &terms;
  plan.kind = static_cast<int16_t>(kind);
  plan.rule = static_cast<int16_t>(rule);
  plan.quick = true;
  for (int t = 0; t < terms.count; ++t) {
    const uint8_t *term = terms.buffer + terms.start[t];
    for (int i = 0; i < terms.length[t]; ++i) {
      plan.quick = plan.quick && comparesOnlyWithItself(term[i]);
    }
    if (terms.length[t] > 0) {
      plan.lookTerm[plan.lookCount] = term;
      plan.lookLength[plan.lookCount] = terms.length[t];
      ++plan.lookCount;
    }
  }
  // Without a term to look for, the rules alone decide.
  plan.quick = plan.quick && plan.lookCount > 0;
  const bool single = terms.count == 1;
  if (kind == kSearchAnywhere) {
    plan.look = kLookAnywhere;
  } else if (single && rule == kRuleName) {
    plan.look = kLookAtTextStart;
  } else if (single && rule == kRuleCardName) {
    plan.look = kLookAtSecondField;
  } else {
    plan.look = kLookAtFieldStarts;
  }
  return plan;
}

bool matchesHeldRecord(const SearchPlan &plan, const uint8_t *bytes, int length, int textEnd) {
  if (plan.quick && !mayMatch(plan, bytes, textEnd)) {
    return false;
  }
  uint8_t record[kItemSize];
  expand(bytes, length, record);
  return byTheRules(plan, record);
}

int findHit(const SearchPlan &plan, int from, int direction, bool stopAtUnreadable, uint8_t *record) {
  const int count = itemStore.itemCount;
  const bool scheduleKeys = itemStore.kind == kStoreSchedule;
  const int size = storeEntrySize();
  const uint8_t *entries = storeEntry(0);
  const ImageSlot *slots = storeImage.slot;
  const uint8_t *arena = storeImage.arena.data();
  const int step = direction < 0 ? -1 : 1;
  int p = from;
  if (step < 0 && p >= count) {
    p = count - 1;  // entries past the count name no record
  }
  uint8_t copy[kItemSize];
  for (; p >= 0 && p < count; p += step) {
    const int r = storeRecordNumberOf(entries + p * size, scheduleKeys) - 1;
    if (r >= 0 && r < kStoreImageSlots && slots[r].kept != 0) {
      const ImageSlot &slot = slots[r];
      const uint8_t *bytes = arena + slot.offset;
      if (plan.quick && !mayMatch(plan, bytes, slot.textEnd)) {
        continue;
      }
      expand(bytes, slot.kept - 1, copy);
    } else if (readItem(copy, r, kItemSize) != 0) {
      if (stopAtUnreadable) {
        return -2;
      }
      continue;
    }
    if (byTheRules(plan, copy)) {
      if (record != nullptr) {
        std::memcpy(record, copy, kItemSize);
      }
      return p;
    }
  }
  return -1;
}
