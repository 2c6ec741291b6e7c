// Finding the organizer's items again among the entries of the last sync.
#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include "sync/plan.h"

namespace pqdsync {
namespace {

// Beyond this many item-entry pairs the closest match is not tried: the
// items count as new and the entries as deleted, which loses nothing.
constexpr size_t kClosestPairLimit = 4000000;

// Key fields are given as positions in Fields, so the answer depends on the position alone, not on
// what the field holds.
bool isKeyField(const ModeRules &rules, size_t k) {
  return std::find(rules.keyFields.begin(), rules.keyFields.end(), static_cast<int>(k)) != rules.keyFields.end();
}

int filledOtherFields(const ModeRules &rules, const Fields &fields) {
  int n = 0;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (!isKeyField(rules, k) && !fields[k].empty()) {
      ++n;
    }
  }
  return n;
}

// Equal filled fields other than the key; 0 when fewer than half of the
// filled ones agree, so an unrelated item is never taken for a renamed one.
int closeness(const ModeRules &rules, const Fields &a, const Fields &b) {
  int equal = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
    if (!isKeyField(rules, k) && !a[k].empty() && a[k] == b[k]) {
      ++equal;
    }
  }
  // The fuller side sets the bar. With 4 filled fields against 3, two equal ones pass (2 * 2 >= 4)
  // and score 2, while a single one scores 0.
  int filled = std::max(filledOtherFields(rules, a), filledOtherFields(rules, b));
  return (equal > 0 && 2 * equal >= filled) ? equal : 0;
}

}  // namespace

// The name of an item in notes: its filled key fields, escaped and joined by blanks. Without key
// fields in the rules the first field stands in, and that may give an empty text.
std::string describe(const ModeRules &rules, const Fields &fields) {
  std::string text;
  if (rules.keyFields.empty()) {
    return fields.empty() ? std::string() : escapeField(fields[0]);
  }
  for (int k : rules.keyFields) {
    if (static_cast<size_t>(k) < fields.size() && !fields[k].empty()) {
      if (!text.empty()) {
        text += ' ';
      }
      text += escapeField(fields[k]);
    }
  }
  return text.empty() ? std::string("(empty)") : text;
}

// Pairs items with entries in three passes, from surest to loosest: equal content, equal key,
// closest other fields. A later pass sees what the earlier ones left free. The two `taken` vectors
// must be as long as `items` and `entries`; what they mark is not paired at all. In the result -1
// means no partner, and the two index vectors mirror each other.
OrganizerMatch matchOrganizer(const ModeRules &rules, const std::vector<OrganizerItem> &items,
                              const std::vector<StatusEntry> &entries, const std::vector<bool> &itemTaken,
                              const std::vector<bool> &entryTaken) {
  OrganizerMatch m;
  m.entryOfItem.assign(items.size(), -1);
  m.itemOfEntry.assign(entries.size(), -1);
  auto itemFree = [&](size_t i) { return !itemTaken[i] && m.entryOfItem[i] < 0; };
  // An entry without an organizer side has no item to find, so it stays out of all three passes.
  auto entryFree = [&](size_t e) {
    return !entryTaken[e] && entries[e].hasOrganizerSide() && m.itemOfEntry[e] < 0;
  };
  auto pair = [&](size_t i, size_t e) {
    m.entryOfItem[i] = static_cast<int>(e);
    m.itemOfEntry[e] = static_cast<int>(i);
  };

  // Unchanged items: equal fields.  Equal items are interchangeable, so
  // their order does not matter.
  std::unordered_map<std::string, std::deque<size_t>> byContent;
  for (size_t e = 0; e < entries.size(); ++e) {
    if (entryFree(e)) {
      byContent[contentKey(entries[e].fields)].push_back(e);
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (!itemFree(i)) {
      continue;
    }
    auto found = byContent.find(contentKey(items[i].fields));
    // Each entry is used up once: of three equal items with two equal entries, the first two are
    // paired and the third stays free for the passes below.
    if (found != byContent.end() && !found->second.empty()) {
      pair(i, found->second.front());
      found->second.pop_front();
    }
  }

  // Changed items: equal key fields, in index order on both sides.
  if (!rules.keyFields.empty()) {
    // An ordered map, so that the tie notes come out in the same order on each run.
    std::map<std::string, std::pair<std::vector<size_t>, std::vector<size_t>>> byKey;
    for (size_t i = 0; i < items.size(); ++i) {
      if (itemFree(i)) {
        byKey[keyOf(rules, items[i].fields)].first.push_back(i);
      }
    }
    for (size_t e = 0; e < entries.size(); ++e) {
      if (entryFree(e)) {
        // find, not [], so a key that no free item has makes no group. Every group thus holds at
        // least one item.
        auto found = byKey.find(keyOf(rules, entries[e].fields));
        if (found != byKey.end()) {
          found->second.second.push_back(e);
        }
      }
    }
    for (auto &[key, sides] : byKey) {
      auto &[its, ens] = sides;
      // Three items and two entries under one key give two pairs and a tie note; the third item
      // goes on to the closest match.
      size_t n = std::min(its.size(), ens.size());
      for (size_t j = 0; j < n; ++j) {
        pair(its[j], ens[j]);
      }
      if (n > 0 && (its.size() > 1 || ens.size() > 1)) {
        m.ties.push_back("tie: " + std::to_string(its.size()) + " changed items and " + std::to_string(ens.size()) +
                         " earlier ones share " + describe(rules, items[its[0]].fields) +
                         "; paired in index order");
      }
    }
  }

  // A changed key field: the closest match of the other fields, best first.
  std::vector<size_t> freeItems, freeEntries;
  for (size_t i = 0; i < items.size(); ++i) {
    if (itemFree(i)) {
      freeItems.push_back(i);
    }
  }
  for (size_t e = 0; e < entries.size(); ++e) {
    if (entryFree(e)) {
      freeEntries.push_back(e);
    }
  }
  // The limit is on the product, since every pair is compared: 2000 items against 2000 entries are
  // still tried, 2001 against 2000 are not.
  if (freeItems.empty() || freeEntries.empty() || freeItems.size() * freeEntries.size() > kClosestPairLimit) {
    return m;
  }
  struct Candidate {
    int score;
    size_t entry, item;
  };
  std::vector<Candidate> candidates;
  for (size_t e : freeEntries) {
    for (size_t i : freeItems) {
      int score = closeness(rules, entries[e].fields, items[i].fields);
      if (score > 0) {
        candidates.push_back({score, e, i});
      }
    }
  }
  // std::sort does not keep equal elements in order, so entry and item index decide between equal
  // scores; the outcome is then the same on each run.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
    if (a.score != b.score) {
      return a.score > b.score;
    }
    return a.entry != b.entry ? a.entry < b.entry : a.item < b.item;
  });
  for (size_t c = 0; c < candidates.size(); ++c) {
    const Candidate &best = candidates[c];
    // One side already went to a better or earlier candidate. A pair, once made, is not undone for
    // a better total.
    if (m.entryOfItem[best.item] >= 0 || m.itemOfEntry[best.entry] >= 0) {
      continue;
    }
    bool tied = false;
    // Equal scores stand together, so the search ends at the first lower one. If entry 0 scores 3
    // with both item 4 and item 7, it gets item 4 and a note, provided item 7 is still free.
    for (size_t d = c + 1; d < candidates.size() && candidates[d].score == best.score; ++d) {
      const Candidate &other = candidates[d];
      if ((other.entry == best.entry && m.entryOfItem[other.item] < 0) ||
          (other.item == best.item && m.itemOfEntry[other.entry] < 0)) {
        tied = true;
        break;
      }
    }
    pair(best.item, best.entry);
    if (tied) {
      m.ties.push_back("tie: " + describe(rules, items[best.item].fields) + " is as close to another earlier item as to " +
                       describe(rules, entries[best.entry].fields) + "; paired in index order");
    }
  }
  return m;
}

}  // namespace pqdsync
