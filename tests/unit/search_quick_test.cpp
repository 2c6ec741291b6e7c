// The search over records held in memory must answer exactly as the matching
// rules do on the 384-byte record: random items (accented letters, line
// breaks, separators, the two bytes collation makes equal, texts that fill
// the record, bytes after the text end) and random search lines (terms cut
// from the items at field starts and ends, combined terms, empty terms).
// And the records held in memory must stay what the disk holds, whatever
// write fails.
#include <random>
#include <string>
#include <vector>

#include "store/search.h"
#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

// Bytes an item is made of: letters, digits, a blank, organizer letters
// above 0x7F, the line break, and 0x15 / 0xF7 which compare equal.
const uint8_t kAlphabet[] = {'A', 'B', 'C', 'N', '1', '2', ' ', 0x80, 0x82, 0x8A, 0x8F, 0x15, 0xF7};

struct RandomItems {
  std::mt19937 random;
  explicit RandomItems(unsigned seed) : random(seed) {}

  int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  uint8_t letter() { return kAlphabet[below(sizeof kAlphabet)]; }

  Bytes item() {
    Bytes r(384, 0);
    int at = 0;
    const int fields = 1 + below(6);
    const bool full = below(20) == 0;
    for (int k = 0; k < fields || (full && at < 384); ++k) {
      const int length = full ? 60 + below(40) : below(9);
      for (int i = 0; i < length && at < 384; ++i) {
        r[at++] = letter();
      }
      if (at < 384 && (k + 1 < fields || full)) {
        r[at++] = kFieldSeparator;
      }
    }
    if (at < 384) {
      r[at] = below(8) == 0 ? 0x00 : kTextEnd;
      if (below(6) == 0) {
        // What another program may leave behind the text end.
        for (int i = at + 1; i < 384 && i < at + 1 + below(12); ++i) {
          r[i] = static_cast<uint8_t>(1 + below(255));
        }
      }
    }
    return r;
  }

  // One term: a piece of the item from a field start or up to a field end,
  // or letters from nowhere.
  std::string term(const Bytes &r) {
    const int end = textLength(r.data(), 0);
    std::vector<int> starts = {0};
    for (int i = 0; i < end; ++i) {
      if (r[i] == kFieldSeparator) {
        starts.push_back(i + 1);
      }
    }
    std::string t;
    const int how = below(4);
    if (how == 3 || end == 0) {
      for (int i = below(4); i > 0; --i) {
        t += static_cast<char>(letter());
      }
      return t;
    }
    int from = how == 0 ? starts[below(static_cast<int>(starts.size()))] : below(end);
    int length = 1 + below(6);
    if (how == 1) {
      // Up to the end of the field it starts in, or beyond it.
      int stop = from;
      while (stop < end && r[stop] != kFieldSeparator) {
        ++stop;
      }
      length = stop - from + below(2);
    }
    for (int i = from; i < from + length && i < end; ++i) {
      if (r[i] != kFieldSeparator) {
        t += static_cast<char>(r[i]);
      }
    }
    return t;
  }

  std::string line(const std::vector<Bytes> &items) {
    std::string l;
    const int terms = 1 + below(3);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) {
        l += static_cast<char>(kTermSeparator);
      }
      if (below(8) != 0) {
        l += term(items[below(static_cast<int>(items.size()))]);
      }
    }
    return l;
  }
};

int keptLength(const Bytes &r) {
  int length = 384;
  while (length > 0 && r[length - 1] == 0) {
    --length;
  }
  return length;
}

SearchTerms termsOf(const std::string &line) {
  SearchTerms terms;
  splitTerms(reinterpret_cast<const uint8_t *>(line.data()), static_cast<int>(line.size()), &terms);
  return terms;
}

bool byTheRules(int kind, const Bytes &r, const SearchTerms &terms, int rule) {
  return kind == kSearchAnywhere ? matchesAnywhere(r.data(), terms) : matchesFieldStart(r.data(), terms, rule);
}

const int kRules[] = {kRuleAnyField, kRuleName, kRuleCardName};

TEST(QuickSearch, AnswersAsTheRulesOnRandomItemsAndTerms) {
  RandomItems random(20);
  int hits = 0;
  int tried = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<Bytes> items;
    for (int i = 0; i < 30; ++i) {
      items.push_back(random.item());
    }
    const std::string line = random.line(items);
    const SearchTerms terms = termsOf(line);
    for (int kind : {kSearchFieldStart, kSearchAnywhere}) {
      for (int rule : kRules) {
        const SearchPlan plan = planSearch(kind, terms, rule);
        for (const Bytes &r : items) {
          const bool expected = byTheRules(kind, r, terms, rule);
          ASSERT_EQ(matchesHeldRecord(plan, r.data(), keptLength(r), textLength(r.data(), 0)), expected)
              << "round " << round << " kind " << kind << " rule " << rule;
          hits += expected ? 1 : 0;
          ++tried;
        }
      }
    }
  }
  // The random lines must find something, or the test would prove little.
  EXPECT_GT(hits, tried / 20);
}

// A whole data set whose records lie shuffled against the display order,
// searched through the store: the hit lists (positions, marks and records)
// of every window equal what the rules give item by item.
class QuickSearchStore : public StoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QuickSearchStore, HitListsAreThoseOfTheRules) {
  const bool secret = GetParam();
  RandomItems random(secret ? 7 : 3);
  std::vector<Bytes> items;
  for (int i = 0; i < 300; ++i) {
    items.push_back(random.item());
  }
  std::vector<uint16_t> order;
  for (int p = 0; p < 300; ++p) {
    order.push_back(static_cast<uint16_t>(((p * 113) % 300 + 1) | (p % 3 == 0 ? kMark : 0)));
  }
  Bytes data;
  for (const Bytes &r : items) {
    data.insert(data.end(), r.begin(), r.end());
  }
  data = join({data, endRecord(secret ? 0x5A : 0xFF)});
  if (secret) {
    setSecretSwitch(1);
    setScrambleKey(0x5A);
    data = scrambled(data, 0x5A);
  }
  put("PQDTOOL.TEL", data);
  put("PQDTOOL.TMK", markFile(order));
  ASSERT_GE(open(), 0);
  ASSERT_EQ(itemStore.itemCount, 300);
  int16_t positions[kHitWindowMax];
  uint8_t marks[kHitWindowMax];
  uint8_t records[kHitWindowMax][kItemSize];
  for (int round = 0; round < 60; ++round) {
    const SearchTerms terms = termsOf(random.line(items));
    for (int kind : {kSearchFieldStart, kSearchAnywhere}) {
      for (int rule : kRules) {
        std::vector<int> expected;
        for (int p = 0; p < 300; ++p) {
          if (byTheRules(kind, items[recordNumber(p) - 1], terms, rule)) {
            expected.push_back(p);
          }
        }
        std::vector<int> found;
        int start = 0;
        do {
          int n = collectHits(kind, kSearchForward, &start, 17, terms, rule, HitSlots{positions, marks, records});
          for (int i = 0; i < n; ++i) {
            found.push_back(positions[i]);
            ASSERT_EQ(marks[i], markFlag(positions[i]));
            const Bytes &r = items[recordNumber(positions[i]) - 1];
            ASSERT_EQ(Bytes(records[i], records[i] + kItemSize), r);
          }
        } while (start != 0);
        ASSERT_EQ(found, expected) << "round " << round << " kind " << kind << " rule " << rule;
      }
    }
  }
  closeStore();
}

INSTANTIATE_TEST_SUITE_P(Areas, QuickSearchStore, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &param) {
                           return std::string(param.param ? "Secret" : "Open");
                         });

// Every record memory holds is the record on the disk, after each store
// operation with its n-th write failing (as far as the operation goes).
TEST_F(StoreTest, RecordsHeldInMemoryAreThoseOnTheDiskWhateverWriteFails) {
  auto check = [&](const std::string &what) {
    const Bytes file = get("PQDTOOL.TEL");
    for (int r = 0; r < 16384; ++r) {
      RecordText held;
      if (!recordText(r, &held)) {
        continue;
      }
      ASSERT_LE(static_cast<size_t>(r + 1) * 384, file.size()) << what << ": record " << r << " is not on the disk";
      Bytes kept(384, 0);
      std::copy(held.bytes, held.bytes + held.length, kept.begin());
      ASSERT_EQ(kept, Bytes(file.begin() + r * 384, file.begin() + (r + 1) * 384)) << what << ": record " << r;
      ASSERT_EQ(held.textEnd, textLength(kept.data(), 0));
    }
  };
  const std::vector<std::string> names = {"K10", "K12", "K14", "K16", "K18", "K20"};
  for (int n = 1; n < 12; ++n) {
    for (int error : {static_cast<int>(kDosAccessDenied), kFaultShortWrite}) {
      const std::string what = "write " + std::to_string(n) + " error " + std::to_string(error);
      put("PQDTOOL.TEL", join({records(names), endRecord()}));
      put("PQDTOOL.TMK", markFile({6, 5, 4, 3, 2, 1}));
      ASSERT_GE(open(), 0);
      dosAddFault("PQDTOOL.TEL", kDosOpWrite, n, error, false);
      append("K11 WITH A LONGER TEXT");
      ItemBuffer edited = buffer("K13 EDITED");
      updateItem(&edited, 0, 2);
      deleteItem(1);
      dosClearFaults();
      check(what);
      saveStore();
      check(what + " after the save");
      closeStore();
      takeBoxes();
    }
  }
}

}  // namespace
