#include "output/import_order.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "store/items.h"

namespace {

constexpr int kPrefix = 32;  // a name is rarely longer than a display line

// An item of a data set in order, where the batch search finds it: most
// comparisons are decided by the keys alone, in memory that lies in display
// order, so the search reads neither the index nor the records.
struct OrderedItem {
  CollationKey key;
  uint16_t record;
};

// Business cards are in the order of their EMPLOYER, then of their NAME:
// where two employers are the same, the keys of the names decide.
struct NameKey {
  CollationKey key;
  bool usable;  // the employer ends in a separator and the name lies in the record
};

struct ImportOrder {
  uint8_t prefix[kCardItemLimit][kPrefix] = {};
  bool sorted = true;
  bool cards = false;
  std::vector<OrderedItem> ordered;  // display order; empty unless sorted
  std::vector<NameKey> names;        // beside `ordered`, for business cards
  CollationKey batchKeys[kAppendBatchRecords];  // of the batch placed last, by line
  NameKey batchNames[kAppendBatchRecords];
  int batchKeyCount = 0;
};
ImportOrder order;

// `text`: a whole record, zeros after its text.
NameKey nameKeyOf(const uint8_t *text) {
  const int span = fieldSpan(text, 0);
  if (span == 0 || text[span - 1] != kFieldSeparator || span + 16 > kItemSize) {
    return {{0, 0, false}, false};
  }
  return {collationKey(text + span), true};
}

// What the keys tell of the store's comparison, or kKeysUndecided.
int compareKeys(const CollationKey &a, const NameKey *aName, const CollationKey &b, const NameKey *bName) {
  const int byKeys = compareCollationKeys(a, b);
  if (!order.cards || byKeys != 0) {
    return byKeys;
  }
  return aName->usable && bName->usable ? compareCollationKeys(aName->key, bName->key) : kKeysUndecided;
}

// A record as a whole one: what memory holds and zeros after, or the record
// read.  nullptr when it cannot be read.
const uint8_t *wholeRecord(int record, uint8_t *scratch) {
  RecordText held;
  if (recordText(record, &held)) {
    std::memcpy(scratch, held.bytes, static_cast<size_t>(held.length));
    std::memset(scratch + held.length, 0, static_cast<size_t>(kItemSize - held.length));
    return scratch;
  }
  return readItem(scratch, record, kItemSize) == 0 ? scratch : nullptr;
}

bool endsField(uint8_t byte) { return byte == kFieldSeparator || byte == kTextEnd || byte == 0x00; }

// As the store compares a record with a text: from the kept bytes when they
// decide it, else from the record itself.
int compareAt(int position, const uint8_t *text, bool *failed) {
  const int record = recordNumber(position) - 1;
  if (record < 0 || record >= kCardItemLimit) {
    *failed = true;
    return 0;
  }
  const uint8_t *prefix = order.prefix[record];
  const int result = compareItemTextN(prefix, text, 0, kPrefix);
  if (result != 0) {
    return result;
  }
  for (int i = 0; i < kPrefix; ++i) {
    if (endsField(prefix[i]) || endsField(text[i])) {
      return 0;  // equal up to the end of the field: the comparison is over
    }
  }
  uint8_t copy[kItemSize];
  if (readItem(copy, record, kItemSize) != 0) {
    *failed = true;
  }
  return compareItemText(copy, text, 0);
}

// Record `record` as the comparison reads it: in memory where its text end
// is held (*length: the bytes there), else copied whole into `scratch`.
// nullptr when it cannot be read.
const uint8_t *recordForComparison(int record, uint8_t *scratch, int *length) {
  RecordText held;
  if (recordText(record, &held) && held.textEnd < held.length) {
    *length = held.length;
    return held.bytes;
  }
  *length = kItemSize;
  return readItem(scratch, record, kItemSize) == 0 ? scratch : nullptr;
}

}  // namespace

int beginImportOrder() {
  order.sorted = true;
  order.cards = itemStore.kind == kStoreBusinessCards;
  order.ordered.clear();
  order.names.clear();
  order.batchKeyCount = 0;
  static uint8_t scratch[2][kItemSize];
  const uint8_t *previous = nullptr;
  int previousLength = kItemSize;
  for (int p = 0; p < itemStore.itemCount; ++p) {
    const int record = recordNumber(p) - 1;
    int length = kItemSize;
    const uint8_t *current = record < 0 || record >= kCardItemLimit ? nullptr
                             : order.cards ? wholeRecord(record, scratch[p % 2])
                                           : recordForComparison(record, scratch[p % 2], &length);
    if (current == nullptr) {
      return -1;
    }
    std::memset(order.prefix[record], 0, kPrefix);
    std::memcpy(order.prefix[record], current, length < kPrefix ? length : kPrefix);
    // Bytes in memory end with the kept ones, and the comparison reads eight
    // at a time: held to the bytes both records have, it reads no byte of
    // the next record or past the last, and it is decided by then, since
    // both text ends lie within them.  (A zero-padded copy of each would
    // make a short import into a full directory a tenth slower.)
    const int shared = std::min(previousLength, length);
    if (previous != nullptr &&
        (order.cards ? compareStoredItems(previous, current) : compareItemTextN(previous, current, 0, shared)) > 0) {
      order.sorted = false;
    }
    if (order.cards) {
      order.names.push_back(nameKeyOf(current));
    }
    previous = current;
    previousLength = length;
  }
  if (order.sorted) {
    order.ordered.reserve(kCardItemLimit);
    for (int p = 0; p < itemStore.itemCount; ++p) {
      const int record = recordNumber(p) - 1;
      order.ordered.push_back({collationKey(order.prefix[record]), static_cast<uint16_t>(record)});
    }
  } else {
    order.names.clear();
  }
  return 0;
}

bool importOrderSorted() { return order.sorted; }

int importInsertPosition(const uint8_t *text, int *position) {
  // The store's own search, probe for probe.
  bool failed = false;
  const int count = itemStore.itemCount;
  *position = 0;
  if (count == 0 || compareAt(0, text, &failed) > 0) {
    return failed ? -1 : 0;
  }
  int lo = 0;
  int hi = count;
  while ((hi - lo) / 2 != 0) {
    const int mid = lo + (hi - lo) / 2;
    if (compareAt(mid, text, &failed) > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  *position = hi;
  return failed ? -1 : 0;
}

void noteImportedRecord(int recordIndex, const uint8_t *text) {
  if (recordIndex >= 0 && recordIndex < kCardItemLimit) {
    std::memcpy(order.prefix[recordIndex], text, kPrefix);
  }
}

namespace {

// The item at `position` of the data set against a new text: the store's
// comparison.
int compareOrdered(int position, const uint8_t *text, const CollationKey &key, const NameKey &name, bool *failed) {
  const OrderedItem &item = order.ordered[position];
  const int byKeys = compareKeys(item.key, order.cards ? &order.names[position] : nullptr, key, &name);
  if (byKeys != kKeysUndecided) {
    return byKeys;
  }
  static uint8_t scratch[kItemSize];
  const uint8_t *bytes = wholeRecord(item.record, scratch);
  if (bytes == nullptr) {
    *failed = true;
    return 0;
  }
  return compareStoredItems(bytes, text);
}

}  // namespace

int importBatchPositions(const uint8_t (*records)[kItemSize], int count, int16_t *positions) {
  const int n = itemStore.itemCount;
  const bool keyed = order.sorted && static_cast<int>(order.ordered.size()) == n &&
                     (!order.cards || static_cast<int>(order.names.size()) == n);
  struct NewItem {
    CollationKey key;
    int line;
  };
  static NewItem byText[kAppendBatchRecords];
  for (int i = 0; i < count; ++i) {
    order.batchKeys[i] = collationKey(records[i]);
    order.batchNames[i] = order.cards ? nameKeyOf(records[i]) : NameKey{};
    byText[i] = {order.batchKeys[i], i};
  }
  order.batchKeyCount = count;
  // Among equal texts the earlier line goes first, as it was stored first.
  std::stable_sort(byText, byText + count, [&](const NewItem &a, const NewItem &b) {
    const int byKeys = compareKeys(a.key, &order.batchNames[a.line], b.key, &order.batchNames[b.line]);
    return (byKeys != kKeysUndecided ? byKeys : compareStoredItems(records[a.line], records[b.line])) < 0;
  });
  // Each goes after every item of the data set that is less or equal, and
  // after the new ones before it in text order.
  bool failed = false;
  int lo = 0;
  for (int k = 0; k < count && !failed; ++k) {
    const int i = byText[k].line;
    if (!keyed) {
      // Items whose keys are not in step with the index: the store's own
      // search.
      if (order.cards) {
        lo = findInsertPosition(records[i]);
      } else if (importInsertPosition(records[i], &lo) != 0) {
        return -1;
      }
      positions[i] = static_cast<int16_t>(lo + k);
      continue;
    }
    // In text order the places only grow: the search starts at the last.
    int hi = n;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (compareOrdered(mid, records[i], byText[k].key, order.batchNames[i], &failed) > 0) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    positions[i] = static_cast<int16_t>(lo + k);
  }
  return failed ? -1 : 0;
}

void noteImportedBatch(const uint8_t (*records)[kItemSize], const int16_t *positions, int count) {
  const int total = itemStore.itemCount;
  const int first = total - count;
  for (int i = 0; i < count; ++i) {
    noteImportedRecord(first + i, records[i]);
  }
  if (!order.sorted || static_cast<int>(order.ordered.size()) != first || order.batchKeyCount != count ||
      (order.cards && static_cast<int>(order.names.size()) != first)) {
    order.ordered.clear();
    order.names.clear();
    order.batchKeyCount = 0;
    return;
  }
  // Merged from the back in place: the places not taken by a new item hold
  // the old items in their order.
  static int16_t newAt[kCardItemLimit];
  std::memset(newAt, 0xFF, sizeof(int16_t) * total);
  for (int i = 0; i < count; ++i) {
    newAt[positions[i]] = static_cast<int16_t>(i);
  }
  order.ordered.resize(total);
  if (order.cards) {
    order.names.resize(total);
  }
  // Once every new item has its place, the rest is where it was.
  for (int p = total - 1, old = first - 1; p > old; --p) {
    const int i = newAt[p];
    if (i >= 0) {
      order.ordered[p] = {order.batchKeys[i], static_cast<uint16_t>(first + i)};
      if (order.cards) {
        order.names[p] = order.batchNames[i];
      }
    } else {
      if (order.cards) {
        order.names[p] = order.names[old];
      }
      order.ordered[p] = order.ordered[old--];
    }
  }
}
