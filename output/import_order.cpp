#include "output/import_order.h"

#include <cstring>

#include "store/items.h"

namespace {

constexpr int kPrefix = 32;  // a name is rarely longer than a display line

struct ImportOrder {
  uint8_t prefix[kCardItemLimit][kPrefix] = {};
  bool sorted = true;
};
ImportOrder order;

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
  static uint8_t scratch[2][kItemSize];
  const uint8_t *previous = nullptr;
  for (int p = 0; p < itemStore.itemCount; ++p) {
    const int record = recordNumber(p) - 1;
    int length = 0;
    const uint8_t *current =
        record < 0 || record >= kCardItemLimit ? nullptr : recordForComparison(record, scratch[p % 2], &length);
    if (current == nullptr) {
      return -1;
    }
    std::memset(order.prefix[record], 0, kPrefix);
    std::memcpy(order.prefix[record], current, length < kPrefix ? length : kPrefix);
    if (previous != nullptr && compareItemText(previous, current, 0) > 0) {
      order.sorted = false;
    }
    previous = current;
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
