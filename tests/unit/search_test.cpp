// The search: the search line split into terms, the two matching rules, and
// the window of hits sliding through a real store.
#include <string>
#include <vector>

#include "store/search.h"
#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

// '+' stands for the term separator (COMBINE), '|' and '~' as in the store
// tests for the field separator and the line break.
std::string line(const std::string &readable) {
  std::string out = text(readable);
  for (char &c : out) {
    if (c == '+') {
      c = static_cast<char>(0x8D);
    }
  }
  return out;
}

SearchTerms split(const std::string &readable) {
  const std::string l = line(readable);
  SearchTerms terms;
  splitTerms(reinterpret_cast<const uint8_t *>(l.data()), static_cast<int>(l.size()), &terms);
  return terms;
}

std::vector<std::string> termsOf(const SearchTerms &terms) {
  std::vector<std::string> out;
  for (int t = 0; t < terms.count; ++t) {
    out.emplace_back(reinterpret_cast<const char *>(terms.buffer + terms.start[t]), terms.length[t]);
  }
  return out;
}

struct SplitCase {
  const char *line;
  std::vector<std::string> terms;
};

TEST(SplitTerms, SeparatorsOpenTermsAndAFieldSeparatorEndsTheLine) {
  std::string sixteen;
  std::vector<std::string> fifteen;
  for (int i = 1; i <= 17; ++i) {
    sixteen += (i > 1 ? "+" : "") + std::to_string(i);
    if (i <= 15) {
      fifteen.push_back(std::to_string(i));
    }
  }
  fifteen.push_back("");  // the sixteenth term is opened and stays empty
  const std::vector<SplitCase> cases = {
      {"", {""}},
      {"SMITH", {"SMITH"}},
      {"012+SMI", {"012", "SMI"}},
      {"+SMI", {"", "SMI"}},
      {"SMI+", {"SMI", ""}},
      {"A++B", {"A", "", "B"}},
      {"AB|CD+EF", {"AB"}},
      {"A~B+C", {"A\x8F" "B", "C"}},
      {sixteen.c_str(), fifteen},
  };
  for (const SplitCase &c : cases) {
    SearchTerms terms = split(c.line);
    EXPECT_EQ(termsOf(terms), c.terms) << c.line;
    for (int t = 0; t < terms.count; ++t) {
      EXPECT_EQ(terms.buffer[terms.start[t] + terms.length[t]], 0) << "term " << t << " of " << c.line;
    }
  }
}

struct MatchCase {
  const char *item;
  const char *search;
  int kind;
  int rule;
  bool hit;
};

void PrintTo(const MatchCase &c, std::ostream *os) {
  *os << (c.kind == kSearchAnywhere ? "RND.SEARCH " : "SEARCH ") << c.search << " in " << c.item;
}

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FollowsTheRulesOfItsKind) {
  const MatchCase &c = GetParam();
  const Bytes item = record(c.item);
  const SearchTerms terms = split(c.search);
  const bool hit = c.kind == kSearchAnywhere ? matchesAnywhere(item.data(), terms)
                                             : matchesFieldStart(item.data(), terms, c.rule);
  EXPECT_EQ(hit, c.hit);
}

constexpr int kStart = kSearchFieldStart;
constexpr int kAny = kSearchAnywhere;

INSTANTIATE_TEST_SUITE_P(
    Rules, Matching,
    ::testing::Values(
        // One term, SEARCH: the start of a field; in the Telephone directory the NAME only.
        MatchCase{"SMITH|0123|LONDON", "SMI", kStart, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "SMITH", kStart, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "SMITHS", kStart, kRuleName, false},
        MatchCase{"SMITH|0123|LONDON", "LON", kStart, kRuleName, false},
        MatchCase{"SMITH|0123|LONDON", "LON", kStart, kRuleAnyField, true},
        MatchCase{"SMITH|0123|LONDON", "MIT", kStart, kRuleAnyField, false},
        MatchCase{"SMITH|0123|LONDON", "smi", kStart, kRuleName, false},
        // Business cards: the EMPLOYER is skipped, the NAME must begin with it.
        MatchCase{"ACME|JONES|555", "JON", kStart, kRuleCardName, true},
        MatchCase{"ACME|JONES|555", "ACM", kStart, kRuleCardName, false},
        MatchCase{"ACME|JONES|555", "555", kStart, kRuleCardName, false},
        // Several terms: any fields, each its own.
        MatchCase{"SMITH|0123|LONDON", "012+SMI", kStart, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "LON+012", kStart, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "SM+SMITH", kStart, kRuleName, false},
        MatchCase{"SMITH|SMALL", "SM+SM", kStart, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "+SMI", kStart, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "++", kStart, kRuleName, true},
        MatchCase{"SMITH", "", kStart, kRuleName, false},
        // A term never reaches across a field separator; one ends the line.
        MatchCase{"AB|CD", "ABC", kStart, kRuleAnyField, false},
        MatchCase{"AB|CD", "XY|AB", kStart, kRuleAnyField, false},
        // Line breaks and 0xF7 compare as the collation has them.
        MatchCase{"A~B|1", "A~B", kStart, kRuleName, true},
        MatchCase{"\xF7X", "\x15X", kStart, kRuleName, true},
        // RND.SEARCH: anywhere, the terms in field order.
        MatchCase{"SMITH|0123|LONDON", "LON", kAny, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "NDO", kAny, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "NDX", kAny, kRuleName, false},
        MatchCase{"SMITH|0123|LONDON", "MIT+LON", kAny, kRuleName, true},
        MatchCase{"SMITH|0123|LONDON", "012+SMI", kAny, kRuleName, false},
        MatchCase{"SMITH|0123|LONDON", "SM+TH", kAny, kRuleName, false},
        MatchCase{"SMITH|0123|LONDON", "H0", kAny, kRuleName, false},
        MatchCase{"SMITH|0123|LONDON", "ON|X", kAny, kRuleName, true},
        // After an empty term the next one is searched from the start again,
        // but a field taken stays taken.
        MatchCase{"SMITH|0123|LONDON", "LON++SMI", kAny, kRuleName, true},
        MatchCase{"SMITH|SMALL", "SM++SM", kAny, kRuleName, true},
        MatchCase{"SMITH|0123", "SM++SM", kAny, kRuleName, false},
        MatchCase{"AB", "ABC", kAny, kRuleName, false}));

TEST(Matching, AFullRecordEndsTheComparisonAtItsLastByte) {
  // 384 bytes of text and no text end: a term that would run past the
  // record's end is not found there.
  Bytes item(384, 'A');
  item[380] = 0x8E;
  item[381] = 'X';
  item[382] = 'Y';
  item[383] = 'Z';
  SearchTerms whole = split("XYZ");
  SearchTerms longer = split("XYZW");
  EXPECT_TRUE(matchesFieldStart(item.data(), whole, kRuleAnyField));
  EXPECT_FALSE(matchesFieldStart(item.data(), longer, kRuleAnyField));
  EXPECT_TRUE(matchesAnywhere(item.data(), whole));
  EXPECT_FALSE(matchesAnywhere(item.data(), longer));
}

// --- the window on a real store -----------------------------------------------

class HitWindowTest : public StoreTest {
 protected:
  // Items NAME00 .. in display order; every `hitEvery`-th one holds HIT.
  void fill(int count, int hitEvery) {
    std::vector<std::string> texts;
    std::vector<uint16_t> order;
    for (int i = 0; i < count; ++i) {
      char name[32];
      snprintf(name, sizeof name, "NAME%02d|%s", i, i % hitEvery == 0 ? "HIT" : "MISS");
      texts.push_back(name);
      order.push_back(static_cast<uint16_t>(i + 1));
    }
    put("PQDTOOL.TEL", join({records(texts), endRecord()}));
    put("PQDTOOL.TMK", markFile(order));
    ASSERT_GE(open(), 0);
  }

  int search(const std::string &readable, int capacity) {
    const std::string l = line(readable);
    return startSearch(kSearchAnywhere, reinterpret_cast<const uint8_t *>(l.data()), static_cast<int>(l.size()),
                       kRuleName, capacity);
  }

  // The display positions in the window, and the current one (-1 none).
  std::vector<int> window() {
    std::vector<int> out;
    for (int i = 0; i < hitWindow.count; ++i) {
      out.push_back(hitWindow.position[i]);
    }
    return out;
  }
  int current() { return hitWindow.current < 0 ? -1 : hitWindow.position[hitWindow.current]; }

  static std::vector<int> range(int first, int last, int step) {
    std::vector<int> out;
    for (int p = first; p <= last; p += step) {
      out.push_back(p);
    }
    return out;
  }
};

TEST_F(HitWindowTest, SlidesByOneAndByAPageBothWays) {
  fill(60, 2);  // hits at 0, 2, .. 58: 30 of them
  ASSERT_EQ(search("HIT", 4), 4);
  EXPECT_EQ(window(), range(0, 6, 2));
  EXPECT_EQ(current(), -1);
  struct Move {
    int (*step)();
    std::vector<int> window;
    int current;
    int result;
  };
  auto down = [] {
    int p;
    return nextHit(&p);
  };
  auto up = [] {
    int p;
    return previousHit(&p);
  };
  const std::vector<Move> moves = {
      {+down, range(0, 6, 2), 0, kHitStepped},
      {+up, range(0, 6, 2), 0, kHitUnchanged},  // the first item: nothing before it
      {+down, range(0, 6, 2), 2, kHitStepped},
      {+down, range(0, 6, 2), 4, kHitStepped},
      {+down, range(0, 6, 2), 6, kHitStepped},
      {+down, range(2, 8, 2), 8, kHitSlid},
      {+down, range(4, 10, 2), 10, kHitSlid},
      {+up, range(4, 10, 2), 8, kHitStepped},
      {+up, range(4, 10, 2), 6, kHitStepped},
      {+up, range(4, 10, 2), 4, kHitStepped},
      {+up, range(2, 8, 2), 2, kHitSlid},  // the hit that left comes back first
      {+up, range(0, 6, 2), 0, kHitSlid},
      {+up, range(0, 6, 2), 0, kHitUnchanged},
      {nextHitPage, range(8, 14, 2), 8, kHitSlid},
      {nextHitPage, range(16, 22, 2), 16, kHitSlid},
      {previousHitPage, range(8, 14, 2), 8, kHitSlid},
      {previousHitPage, range(0, 6, 2), 0, kHitSlid},
      {previousHitPage, range(0, 6, 2), 0, kHitUnchanged},
  };
  int n = 0;
  for (const Move &m : moves) {
    EXPECT_EQ(m.step(), m.result) << "move " << n;
    EXPECT_EQ(window(), m.window) << "move " << n;
    EXPECT_EQ(current(), m.current) << "move " << n;
    ++n;
  }
}

TEST_F(HitWindowTest, TheEndOfTheItemsStopsEveryMove) {
  fill(30, 3);  // hits at 0, 3, .. 27: 10 of them
  ASSERT_EQ(search("HIT", 4), 4);
  EXPECT_EQ(nextHitPage(), kHitSlid);
  EXPECT_EQ(nextHitPage(), kHitSlid);
  EXPECT_EQ(window(), (std::vector<int>{24, 27}));  // not full: the end was reached
  EXPECT_EQ(nextHitPage(), kHitUnchanged);
  int previous = 0;
  EXPECT_EQ(nextHit(&previous), kHitStepped);
  EXPECT_EQ(current(), 27);
  EXPECT_EQ(nextHit(&previous), kHitUnchanged);
  EXPECT_EQ(previous, 1);
  // A window that is not full grows by one going back; no hit leaves it, so
  // going forward again finds nothing new and shows no hit twice.
  EXPECT_EQ(previousHit(&previous), kHitStepped);
  EXPECT_EQ(previousHit(&previous), kHitSlid);
  EXPECT_EQ(window(), (std::vector<int>{21, 24, 27}));
  EXPECT_EQ(nextHit(&previous), kHitStepped);
  EXPECT_EQ(nextHit(&previous), kHitStepped);
  EXPECT_EQ(nextHit(&previous), kHitUnchanged);
  EXPECT_EQ(window(), (std::vector<int>{21, 24, 27}));
  // A page back from there, in display order, then the first page.
  EXPECT_EQ(previousHitPage(), kHitSlid);
  EXPECT_EQ(window(), (std::vector<int>{9, 12, 15, 18}));
  EXPECT_EQ(previousHitPage(), kHitSlid);
  EXPECT_EQ(window(), (std::vector<int>{0, 3, 6, 9}));
  EXPECT_EQ(previousHitPage(), kHitUnchanged);
}

TEST_F(HitWindowTest, ASearchWithoutHitsKeepsTheWindow) {
  fill(10, 2);
  ASSERT_EQ(search("HIT", 17), 5);
  EXPECT_EQ(search("NOTHING", 17), 0);
  EXPECT_EQ(window(), range(0, 8, 2));
  EXPECT_EQ(hitWindow.forward, 0);
  // The window keeps copies of the records it found.
  EXPECT_EQ(record("NAME04|HIT"), Bytes(hitWindow.record[2], hitWindow.record[2] + 384));
}

TEST_F(HitWindowTest, AHitThatLeftTheWindowComesBackFirst) {
  fill(20, 1);  // every item a hit
  ASSERT_EQ(search("HIT", 4), 4);
  int previous = 0;
  for (int page = 0; page < 4; ++page) {
    EXPECT_EQ(nextHitPage(), kHitSlid);
  }
  EXPECT_EQ(window(), range(16, 19, 1));
  EXPECT_EQ(current(), 16);
  EXPECT_EQ(previousHit(&previous), kHitSlid);  // 15 comes back, 19 leaves
  EXPECT_EQ(window(), range(15, 18, 1));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nextHit(&previous), kHitStepped);
  }
  EXPECT_EQ(nextHit(&previous), kHitSlid);  // 19 comes back, 15 leaves
  EXPECT_EQ(window(), range(16, 19, 1));
  EXPECT_EQ(nextHit(&previous), kHitUnchanged);
}

}  // namespace
