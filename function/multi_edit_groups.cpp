// The value groups of the multiple data item edit and the change of a
// group's value.  Values are gathered in one pass over the records in file
// order, so that grouping 15000 cards walks the records once instead of once
// per group; the order of the groups is that of their first card in the index.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>

#include "function/multi_edit.h"
#include "store/items.h"
#include "store/itemtext.h"

namespace {

struct GroupState {
  int field = 0;
  int count = 0;
  int16_t first[kCardItemLimit] = {};  // display position of each group's first card
  // Display position of each record (record index), while a pass runs.
  int16_t positionOf[kCardItemLimit + 2] = {};
  int16_t members[kCardItemLimit] = {};  // record indices of a group's cards
};
GroupState groups;

// Field `field` of a record: its offset and length; length 0 when missing.
int fieldOf(const uint8_t *record, int field, int *offset) {
  const uint8_t *start = findField(record, field);
  if (start == nullptr) {
    *offset = 0;
    return 0;
  }
  *offset = static_cast<int>(start - record);
  return fieldLength(record, *offset);
}

// A record no entry names (there is none in a loaded set) joins no group.
void mapPositions() {
  std::fill(std::begin(groups.positionOf), std::end(groups.positionOf), static_cast<int16_t>(-1));
  for (int p = 0; p < itemStore.itemCount; ++p) {
    const int r = recordNumber(p) - 1;
    if (r >= 0 && r < kCardItemLimit + 2) {
      groups.positionOf[r] = static_cast<int16_t>(p);
    }
  }
}

int positionOfRecord(int record) {
  for (int p = 0; p < itemStore.itemCount; ++p) {
    if (recordNumber(p) - 1 == record) {
      return p;
    }
  }
  return -1;
}

// A record for a walk over the cards.  Memory holds every record the disk
// holds, so the walk needs the disk only for one whose last write failed:
// the groups built again after a change cannot fail on a read, and a
// failure of the disk shows only where a change itself failed.
const uint8_t *recordForWalk(int record) {
  static uint8_t text[kItemSize];
  RecordText held;
  if (recordText(record, &held)) {
    std::memcpy(text, held.bytes, static_cast<size_t>(held.length));
    std::memset(text + held.length, 0, static_cast<size_t>(kItemSize - held.length));
  } else if (readItem(text, record, kItemSize) != 0) {
    std::memset(text, 0, kItemSize);  // not read: no value, no group
  }
  return text;
}

bool holdsValue(const uint8_t *record, int field, const uint8_t *value, int length) {
  int offset = 0;
  const int have = fieldOf(record, field, &offset);
  return have == length && std::memcmp(record + offset, value, length) == 0;
}

}  // namespace

int buildValueGroups(int field) {
  groups.field = field;
  groups.count = 0;
  const int n = itemStore.itemCount;
  mapPositions();
  std::unordered_map<std::string, int> firstOf;
  firstOf.reserve(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    const uint8_t *record = recordForWalk(r);
    int offset = 0;
    const int length = fieldOf(record, field, &offset);
    if (length == 0) {
      continue;
    }
    const int position = groups.positionOf[r];
    if (position < 0) {
      continue;
    }
    auto [entry, added] = firstOf.try_emplace(std::string(reinterpret_cast<const char *>(record + offset), length),
                                              position);
    if (!added && position < entry->second) {
      entry->second = position;
    }
  }
  for (const auto &entry : firstOf) {
    groups.first[groups.count++] = static_cast<int16_t>(entry.second);
  }
  std::sort(groups.first, groups.first + groups.count);
  return groups.count;
}

int valueGroupCount() { return groups.count; }

int valueGroupFirst(int g) { return g >= 0 && g < groups.count ? groups.first[g] : -1; }

int valueGroupValue(int g, uint8_t *value) {
  const int position = valueGroupFirst(g);
  if (position < 0) {
    return -1;
  }
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return -1;
  }
  int offset = 0;
  const int length = fieldOf(record, groups.field, &offset);
  std::memcpy(value, record + offset, length);
  return length;
}

MultiEditResult applyValueToGroup(int field, int g, const uint8_t *value, int length) {
  MultiEditResult result;
  uint8_t old[kItemSize];
  const int oldLength = valueGroupValue(g, old);
  // Line breaks at the end of a field are not kept by the store.
  while (length > 0 && value[length - 1] == kLineBreak) {
    --length;
  }
  if (oldLength <= 0 || length <= 0) {
    return result;
  }
  if (length == oldLength && std::memcmp(value, old, length) == 0) {
    return result;
  }
  // The cards of the group, in display order.
  const int n = itemStore.itemCount;
  mapPositions();
  int members = 0;
  for (int r = 0; r < n; ++r) {
    if (groups.positionOf[r] >= 0 && holdsValue(recordForWalk(r), field, old, oldLength)) {
      groups.members[members++] = static_cast<int16_t>(r);
    }
  }
  std::sort(groups.members, groups.members + members,
            [](int16_t a, int16_t b) { return groups.positionOf[a] < groups.positionOf[b]; });
  // Only the EMPLOYER and the NAME order the cards.
  const bool reorders = field == 0 || field == 1;
  for (int i = 0; i < members; ++i) {
    const int record = groups.members[i];
    // Earlier changes may have moved it: the index says where it is now.
    const int position = positionOfRecord(record);
    uint8_t text[kItemSize];
    if (position < 0 || readItem(text, record, kItemSize) != 0) {
      result.failed = 1;
      break;
    }
    int offset = 0;
    if (!holdsValue(text, field, old, oldLength)) {
      continue;
    }
    fieldOf(text, field, &offset);
    const int total = textLength(text, 0);
    const int after = offset + oldLength;
    const int newTotal = total - oldLength + length;
    if (newTotal > kItemSize) {
      // Cut nothing: the card keeps its old value and is counted.
      ++result.skipped;
      continue;
    }
    ItemBuffer item{};
    std::memcpy(item.text, text, offset);
    std::memcpy(item.text + offset, value, length);
    std::memcpy(item.text + offset + length, text + after, total - after);
    if (newTotal < kItemSize) {
      item.text[newTotal] = kTextEnd;
    }
    LineLengths lines{};
    normalizeItemText(&item, &lines, kCardLineWidth);
    const int mark = markFlag(position);
    const int stored = reorders ? updateItem(&item, mark, position) : rewriteItem(&item, mark, position);
    if (stored < 0) {
      result.failed = 1;
      break;
    }
    ++result.changed;
  }
  return result;
}
