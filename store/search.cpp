/*
 * Finds the items that match a typed line of search terms and keeps a sliding window of the hits.
 * startSearch splits the line into terms, and collectHits walks the items with a search plan,
 * filling slots with position, mark and record. The four move functions step inside the window or
 * fetch further hits into a scratch window first, then copy them over. The window's forward and
 * backward hold the positions where the next walk each way begins; 0 in forward means no more hits
 * that way, and -1 in backward means the first item has been passed. The two match functions test
 * one record, letting each term take a field of its own.
 */
#include "store/search.h"

#include <cstring>

#include "store/items.h"

HitWindow hitWindow;

namespace {

// A search or a move fetches its hits here first, so that one that finds
// nothing leaves the window on the screen as it was.
HitWindow scratch;

// For the text AB, separator, CD the ends are 3 and 5 and textEnd is 5: an end counts its
// separator, and a last field without one ends at textEnd. A field marked taken cannot serve a
// second term.
struct FieldTable {
  int16_t end[kMaxSearchFields] = {};  // offset just after each field
  uint8_t taken[kMaxSearchFields] = {};
  int16_t count = 0;
  int16_t textEnd = 0;
};

void buildFieldTable(const uint8_t *record, FieldTable *table) {
  *table = FieldTable{};
  int offset = 0;
  while (table->count < kMaxSearchFields) {
    int span = fieldSpan(record, offset);
    if (span == 0) {
      break;
    }
    offset += span;
    table->end[table->count++] = static_cast<int16_t>(offset);
  }
  table->textEnd = static_cast<int16_t>(textLength(record, 0));
}

int fieldStart(const FieldTable &table, int k) { return k == 0 ? 0 : table.end[k - 1]; }

// The term at the start of the first free field that begins with it; the
// field taken, or -1.
int takeFieldStartingWith(const uint8_t *record, const uint8_t *term, int length, FieldTable *table) {
  // With the fields AB and CD, the term CD fails at offset 0, then fits at 3 (3 + 2 <= 5) and
  // takes field 1. The length must be at least 1; matchesFieldStart skips empty terms before
  // calling.
  for (int k = 0;; ++k) {
    int start = fieldStart(*table, k);
    // A term longer than what is left of the text cannot begin here, and a
    // record of a full 384 bytes has no text end to stop the comparison.
    bool fits = start + length <= table->textEnd;
    if (fits && compareItemTextN(record, term, start, length) == 0 && table->taken[k] == 0) {
      table->taken[k] = 1;
      return k;
    }
    if (k >= table->count || k + 1 >= kMaxSearchFields) {
      return -1;
    }
    // Later fields start further on still, so once the term is too long for the next one, none can
    // hold it.
    if (table->end[k] + length > table->textEnd) {
      return -1;
    }
  }
}

// The term anywhere at or after `from`, in a field not yet taken.  The end
// offset of the field taken, or -1.
int takeFieldHolding(const uint8_t *record, const uint8_t *term, int length, int from, FieldTable *table) {
  if (table->textEnd < length) {
    return -1;
  }
  // spanUntilAny wants a NUL-terminated set, hence the 0 after the single byte. It jumps to the
  // next place where the term could begin.
  const uint8_t firstByte[2] = {term[0], 0};
  int at = from;
  while (at < table->textEnd) {
    int left = table->textEnd - at;
    int skipped = spanUntilAny(record + at, firstByte, left);
    if (skipped >= left) {
      return -1;
    }
    at += skipped;
    if (at + length > table->textEnd) {
      return -1;
    }
    if (compareItemTextN(record, term, at, length) != 0) {
      ++at;
      continue;
    }
    // The field holding the match is the first whose end lies beyond it. A match past the last
    // field in the table gives -1.
    int k = 0;
    while (k < table->count && table->end[k] <= at) {
      ++k;
    }
    if (k >= table->count) {
      return -1;
    }
    if (table->taken[k] != 0) {
      if (k + 1 >= table->count) {
        return -1;
      }
      // The rest of a taken field is skipped, since another match inside it would be refused as
      // well.
      at = table->end[k];
      continue;
    }
    table->taken[k] = 1;
    return table->end[k];
  }
  return -1;
}

}  // namespace

void resetSearch() { hitWindow = HitWindow{}; }

// Terms lie one after another in the buffer, each closed by a 0. AB, term separator, C gives the
// bytes A B 0 C 0, starts 0 and 3, lengths 2 and 1, and returns 2. An empty line still gives one
// term, of length 0.
int splitTerms(const uint8_t *line, int length, SearchTerms *terms) {
  *terms = SearchTerms{};
  if (length > kItemSize) {
    length = kItemSize;
  }
  int used = 0;
  int open = 1;
  terms->start[0] = 0;
  for (int i = 0; i < length; ++i) {
    uint8_t byte = line[i];
    if (byte == kFieldSeparator || byte == 0x00) {
      break;
    }
    if (byte == kTermSeparator) {
      terms->buffer[used++] = 0;
      terms->start[open] = static_cast<int16_t>(used);
      ++open;
      if (open == kMaxSearchTerms) {
        break;
      }
      continue;
    }
    terms->buffer[used++] = byte;
    ++terms->length[open - 1];
  }
  terms->buffer[used] = 0;
  terms->count = static_cast<int16_t>(open);
  return open;
}

// Terms take fields in the order typed, each the first free one it begins, and an earlier choice
// is not revisited. The name rules bind only a single term; with several, the fields may come in
// any order.
bool matchesFieldStart(const uint8_t *record, const SearchTerms &terms, int rule) {
  FieldTable table;
  buildFieldTable(record, &table);
  bool single = terms.count == 1;
  if (single && rule == kRuleCardName) {
    // Marking field 0 as taken makes a term that begins both field 0 and field 1 land on field 1,
    // which this rule asks for.
    table.taken[0] = 1;
  }
  for (int t = 0; t < terms.count; ++t) {
    int length = terms.length[t];
    if (length == 0) {
      continue;
    }
    int field = takeFieldStartingWith(record, terms.buffer + terms.start[t], length, &table);
    if (field < 0) {
      return false;
    }
    if (single && rule == kRuleName && field != 0) {
      return false;
    }
    if (single && rule == kRuleCardName && field != 1) {
      return false;
    }
  }
  if (single && terms.length[0] == 0 && rule != kRuleAnyField) {
    // An empty term takes no field, so it is not in the NAME.
    return false;
  }
  return true;
}

// Terms must appear in fields from left to right, because each search starts at the end of the
// field taken before. An empty term sends the search back to the start: CD then AB fails on the
// fields AB and CD, but matches with an empty term between them.
bool matchesAnywhere(const uint8_t *record, const SearchTerms &terms) {
  FieldTable table;
  buildFieldTable(record, &table);
  int from = 0;
  for (int t = 0; t < terms.count; ++t) {
    int length = terms.length[t];
    if (length == 0) {
      from = 0;
      continue;
    }
    int end = takeFieldHolding(record, terms.buffer + terms.start[t], length, from, &table);
    if (end < 0) {
      return false;
    }
    from = end;
  }
  return true;
}

// findHit writes each record straight into its slot, so slots must have room for `wanted` hits, at
// least 1. When all are found, *start is the position after the last hit in the walking direction,
// so a backward hit on item 0 leaves -1. When the items run out first, *start becomes 0.
int collectHits(int kind, int direction, int *start, int wanted, const SearchTerms &terms, int rule,
                HitSlots slots) {
  const SearchPlan plan = planSearch(kind, terms, rule);
  int found = 0;
  for (int p = *start;; p += direction) {
    p = findHit(plan, p, direction, false, slots.record[found]);
    if (p < 0) {
      break;
    }
    slots.position[found] = static_cast<int16_t>(p);
    slots.mark[found] = static_cast<uint8_t>(markFlag(p));
    ++found;
    if (found >= wanted) {
      *start = p + direction;
      return found;
    }
  }
  *start = 0;
  return found;
}

namespace {

HitSlots slotsOf(HitWindow *window, int first) {
  return HitSlots{window->position + first, window->mark + first, window->record + first};
}

// Position, mark and record are parallel arrays and must move together. Within one window the two
// slots must differ, as memcpy allows no overlap.
void copySlot(HitWindow *to, int toSlot, const HitWindow &from, int fromSlot) {
  to->position[toSlot] = from.position[fromSlot];
  to->mark[toSlot] = from.mark[fromSlot];
  std::memcpy(to->record[toSlot], from.record[fromSlot], kItemSize);
}

void clearSlotsFrom(HitWindow *window, int first) {
  for (int i = first; i < kHitWindowMax; ++i) {
    window->position[i] = 0;
    window->mark[i] = 0;
    std::memset(window->record[i], 0, kItemSize);
  }
}

int capacityOf(const HitWindow &window) {
  int capacity = window.capacity;
  if (capacity < 1) {
    capacity = 1;
  }
  return capacity > kHitWindowMax ? kHitWindowMax : capacity;
}

}  // namespace

int startSearch(int kind, const uint8_t *line, int length, int rule, int capacity) {
  scratch = HitWindow{};
  scratch.capacity = static_cast<int16_t>(capacity);
  scratch.kind = static_cast<int16_t>(kind);
  scratch.rule = static_cast<int16_t>(rule);
  splitTerms(line, length, &scratch.terms);
  int start = 0;
  int found = collectHits(kind, kSearchForward, &start, capacityOf(scratch), scratch.terms, rule,
                          slotsOf(&scratch, 0));
  if (found == 0) {
    return 0;
  }
  scratch.count = static_cast<int16_t>(found);
  // With current at -1 no hit is chosen yet: nextHit then goes to the first slot and previousHit
  // to the last.
  scratch.forward = start;
  scratch.backward = 0;
  scratch.current = -1;
  hitWindow = scratch;
  return found;
}

int nextHit(int *previous) {
  HitWindow &w = hitWindow;
  *previous = w.current;
  if (w.count == 0) {
    return kHitUnchanged;
  }
  if (w.current < w.count - 1) {
    ++w.current;
    return kHitStepped;
  }
  if (w.forward == 0) {
    return kHitUnchanged;
  }
  int found = collectHits(w.kind, kSearchForward, &w.forward, 1, w.terms, w.rule, slotsOf(&scratch, 0));
  if (found == 0) {
    return kHitUnchanged;
  }
  if (w.count >= capacityOf(w)) {
    // The hit leaving at the front becomes the start of the next backward walk, which finds it
    // first. With capacity 3 and hits 4, 9, 12, a new hit 20 gives 9, 12, 20, with backward 4 and
    // forward 21.
    w.backward = w.position[0];
    for (int i = 1; i < w.count; ++i) {
      copySlot(&w, i - 1, w, i);
    }
    --w.count;
  }
  copySlot(&w, w.count, scratch, 0);
  ++w.count;
  w.current = static_cast<int16_t>(w.count - 1);
  return kHitSlid;
}

int previousHit(int *previous) {
  HitWindow &w = hitWindow;
  *previous = w.current;
  if (w.count == 0) {
    return kHitUnchanged;
  }
  if (w.current < 0) {
    w.current = static_cast<int16_t>(w.count - 1);
    return kHitStepped;
  }
  if (w.current > 0) {
    --w.current;
    return kHitStepped;
  }
  // After a new search backward is 0; if the first hit is item 0 itself, walking back from there
  // would fetch the same hit again.
  if (w.backward == -1 || w.backward == w.position[0]) {
    return kHitUnchanged;
  }
  int found = collectHits(w.kind, kSearchBackward, &w.backward, 1, w.terms, w.rule, slotsOf(&scratch, 0));
  if (found == 0) {
    return kHitUnchanged;
  }
  if (w.count >= capacityOf(w)) {
    // The hit in the last slot leaves: a forward move finds it first.
    w.forward = w.position[w.count - 1];
    --w.count;
  }
  // Copied from the back so that each slot is read before it is overwritten.
  for (int i = w.count; i > 0; --i) {
    copySlot(&w, i, w, i - 1);
  }
  copySlot(&w, 0, scratch, 0);
  ++w.count;
  w.current = 0;
  return kHitSlid;
}

int nextHitPage() {
  HitWindow &w = hitWindow;
  if (w.count == 0 || w.forward == 0) {
    return kHitUnchanged;
  }
  int start = w.forward;
  int found = collectHits(w.kind, kSearchForward, &start, capacityOf(w), w.terms, w.rule, slotsOf(&scratch, 0));
  w.forward = start;
  if (found == 0) {
    return kHitUnchanged;
  }
  // Must be read before the copy below replaces the slots: the old page's last hit is where a walk
  // back to that page begins.
  w.backward = w.position[w.count - 1];
  for (int i = 0; i < found; ++i) {
    copySlot(&w, i, scratch, i);
  }
  w.count = static_cast<int16_t>(found);
  clearSlotsFrom(&w, found);
  w.current = 0;
  return kHitSlid;
}

int previousHitPage() {
  HitWindow &w = hitWindow;
  if (w.count == 0 || w.backward == -1) {
    return kHitUnchanged;
  }
  int capacity = capacityOf(w);
  int oldFirst = w.position[0];
  int start = w.backward;
  int found = collectHits(w.kind, kSearchBackward, &start, capacity, w.terms, w.rule, slotsOf(&scratch, 0));
  if (found == capacity) {
    // A backward walk finds the hits last first.
    for (int i = 0; i < found; ++i) {
      copySlot(&w, i, scratch, found - 1 - i);
    }
    w.count = static_cast<int16_t>(found);
    w.backward = start;
    w.forward = oldFirst;
  } else {
    // The first item was reached: the first screen of hits from the start.
    start = 0;
    found = collectHits(w.kind, kSearchForward, &start, capacity, w.terms, w.rule, slotsOf(&scratch, 0));
    if (found == 0) {
      return kHitUnchanged;
    }
    for (int i = 0; i < found; ++i) {
      copySlot(&w, i, scratch, i);
    }
    w.count = static_cast<int16_t>(found);
    w.forward = start;
    w.backward = -1;
  }
  clearSlotsFrom(&w, w.count);
  w.current = 0;
  return kHitSlid;
}
