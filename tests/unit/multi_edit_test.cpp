// The multiple data item edit on a small business card store: which values
// form groups, how a new value reaches every card of a group with the cards
// re-ordered and the group head flags right, what is refused, and that a
// kill in the middle of a group leaves every card with its old or its new
// value.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "function/multi_edit.h"
#include "tests/unit/store_fixture.h"

namespace storetest {
namespace {

class MultiEditTest : public StoreTest {
 protected:
  int openCards() { return open(kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK"); }

  // Cards in display order (the mark file gives the group head flags).
  void putCards(const std::vector<std::string> &cards) {
    std::vector<uint16_t> words;
    for (size_t i = 0; i < cards.size(); ++i) {
      const std::string employer = cards[i].substr(0, cards[i].find('|'));
      const bool head = i == 0 || employer != cards[i - 1].substr(0, cards[i - 1].find('|'));
      words.push_back(static_cast<uint16_t>((i + 1) | (head ? kHead : 0)));
    }
    put("PQDTOOL.BSI", join({records(cards), endRecord()}));
    put("PQDTOOL.BMK", markFile(words));
    ASSERT_EQ(openCards(), static_cast<int>(std::min<size_t>(cards.size(), 2 * 17)));
  }

  std::vector<std::string> groupValues() {
    std::vector<std::string> values;
    for (int g = 0; g < valueGroupCount(); ++g) {
      uint8_t value[384];
      const int length = valueGroupValue(g, value);
      values.emplace_back(reinterpret_cast<char *>(value), length);
    }
    return values;
  }

  MultiEditResult apply(int field, int group, const std::string &readable) {
    const std::string bytes = text(readable);
    return applyValueToGroup(field, group, reinterpret_cast<const uint8_t *>(bytes.data()),
                             static_cast<int>(bytes.size()));
  }

  std::vector<int> heads() {
    std::vector<int> out;
    for (int p = 0; p < itemStore.itemCount; ++p) {
      out.push_back(groupHeadFlag(p));
    }
    return out;
  }
};

TEST_F(MultiEditTest, GroupsAreTheExactValuesInTheOrderOfTheirFirstCard) {
  putCards({"ACME|ANN|DEPT X", "ACME|BOB|DEPT Y", "ACME |CID|DEPT X", "BETA|DON", "BETA|EVE|DEPT Y"});
  EXPECT_EQ(buildValueGroups(0), 3);
  EXPECT_EQ(groupValues(), (std::vector<std::string>{"ACME", "ACME ", "BETA"}));
  EXPECT_EQ(valueGroupFirst(2), 3);
  // DEPARTMENT (field 2 here): cards without one make no group.
  EXPECT_EQ(buildValueGroups(2), 2);
  EXPECT_EQ(groupValues(), (std::vector<std::string>{"DEPT X", "DEPT Y"}));
  EXPECT_EQ(buildValueGroups(7), 0);
}

TEST_F(MultiEditTest, ANewEmployerMovesTheWholeGroupToItsPlaceWithItsFlags) {
  putCards({"ACME|ANN", "ACME|BOB", "BETA|CID", "CORP|DON", "CORP|EVE"});
  ASSERT_EQ(buildValueGroups(0), 3);
  MultiEditResult result = apply(0, 0, "BETA");
  EXPECT_EQ(result.changed, 2);
  EXPECT_EQ(result.skipped, 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"BETA|ANN", "BETA|BOB", "BETA|CID", "CORP|DON", "CORP|EVE"}));
  EXPECT_EQ(heads(), (std::vector<int>{1, 0, 0, 1, 0}));
  // And past the others to the end, keeping their order.
  ASSERT_EQ(buildValueGroups(0), 2);
  result = apply(0, 0, "ZULU");
  EXPECT_EQ(result.changed, 3);
  EXPECT_EQ(shown(), (std::vector<std::string>{"CORP|DON", "CORP|EVE", "ZULU|ANN", "ZULU|BOB", "ZULU|CID"}));
  EXPECT_EQ(heads(), (std::vector<int>{1, 0, 1, 0, 0}));
  // The mark file says the same after a reload.
  ASSERT_EQ(saveStore(), 0);
  closeStore();
  ASSERT_GE(openCards(), 0);
  EXPECT_EQ(heads(), (std::vector<int>{1, 0, 1, 0, 0}));
}

TEST_F(MultiEditTest, ANewNameReordersWithinTheEmployerAndOtherFieldsKeepTheirPlace) {
  putCards({"ACME|ANN|1", "ACME|BOB|2", "ACME|BOB|3", "ACME|CID|4", "BETA|ANN|5"});
  ASSERT_EQ(buildValueGroups(1), 3);
  EXPECT_EQ(apply(1, 0, "DAN").changed, 2);
  EXPECT_EQ(shown(), (std::vector<std::string>{"ACME|BOB|2", "ACME|BOB|3", "ACME|CID|4", "ACME|DAN|1", "BETA|DAN|5"}));
  EXPECT_EQ(heads(), (std::vector<int>{1, 0, 0, 0, 1}));
  // BOB|2 and BOB|3 share a name: a new address leaves them where they are.
  ASSERT_EQ(buildValueGroups(2), 5);
  EXPECT_EQ(apply(2, 0, "NEW").changed, 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"ACME|BOB|NEW", "ACME|BOB|3", "ACME|CID|4", "ACME|DAN|1", "BETA|DAN|5"}));
}

TEST_F(MultiEditTest, ACardThatWouldOutgrowItsRecordKeepsItsValueAndIsCounted) {
  const std::string longAddress(370, 'X');
  putCards({"ACME|ANN|" + longAddress, "ACME|BOB", "ACME|CID"});
  ASSERT_EQ(buildValueGroups(0), 1);
  // ANN's card holds 4 + 1 + 3 + 1 + 370 bytes: an employer of 9
  // characters makes it fill the record exactly, one more would not fit.
  MultiEditResult result = apply(0, 0, std::string(9, 'A'));
  EXPECT_EQ(result.changed, 3);
  EXPECT_EQ(result.skipped, 0);
  ASSERT_EQ(buildValueGroups(0), 1);
  result = apply(0, 0, std::string(10, 'B'));
  EXPECT_EQ(result.changed, 2);
  EXPECT_EQ(result.skipped, 1);
  const std::vector<std::string> cards = shown();
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0], std::string(9, 'A') + "|ANN|" + longAddress);
  EXPECT_EQ(cards[1], std::string(10, 'B') + "|BOB");
  EXPECT_EQ(heads(), (std::vector<int>{1, 1, 0}));
}

TEST_F(MultiEditTest, AValueOfNothingButLineBreaksChangesNoCard) {
  putCards({"ACME|ANN", "ACME|BOB"});
  ASSERT_EQ(buildValueGroups(0), 1);
  for (const char *value : {"", "~~"}) {
    SCOPED_TRACE(value);
    const MultiEditResult result = apply(0, 0, value);
    EXPECT_EQ(result.changed, 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"ACME|ANN", "ACME|BOB"}));
  }
  // Line breaks at the end of a value are not stored.
  EXPECT_EQ(apply(0, 0, "AC~ME~~").changed, 2);
  EXPECT_EQ(shown(), (std::vector<std::string>{"AC~ME|ANN", "AC~ME|BOB"}));
}

// The groups are built again after every change, from the records memory
// holds: a disk that cannot be read any more does not make a change that
// went through look failed.
TEST_F(MultiEditTest, TheGroupsAfterAChangeNeedNoReadOfTheDisk) {
  putCards({"ACME|ANN", "ACME|BOB", "BETA|CID"});
  ASSERT_EQ(buildValueGroups(0), 2);
  takeBoxes();
  dosAddFault("PQDTOOL.BSI", kDosOpRead, 1, kDosAccessDenied, true);
  EXPECT_EQ(apply(0, 0, "ZULU").changed, 2);
  EXPECT_EQ(buildValueGroups(0), 2);
  EXPECT_EQ(groupValues(), (std::vector<std::string>{"BETA", "ZULU"}));
  EXPECT_EQ(takeBoxes(), 0);
  dosClearFaults();
  EXPECT_EQ(shown(), (std::vector<std::string>{"BETA|CID", "ZULU|ANN", "ZULU|BOB"}));
}

// A child moves a group of 200 cards from one employer to another and back
// until it is killed at a random moment; the set must load with every card
// holding one employer or the other, no card lost or doubled, and the flags
// right.
TEST_F(MultiEditTest, AKillDuringTheEditLeavesEveryCardOldOrNew) {
  std::vector<std::string> cards;
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%03d", i);
    cards.push_back(std::string("ACME|") + name);
  }
  cards.push_back("MIDDLE|X");
  putCards(cards);
  closeStore();
  std::mt19937 random(7);
  int mixed = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (openCards() < 0 || write(ready[1], "R", 1) != 1) {
        _exit(3);
      }
      for (;;) {
        buildValueGroups(0);
        uint8_t value[384];
        const int g = valueGroupValue(0, value) == 4 && std::memcmp(value, "ACME", 4) == 0 ? 0 : 1;
        apply(0, g, g == 0 ? "ZULU" : "ACME");
      }
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 5000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_GE(openCards(), 0);
    const std::vector<std::string> after = shown();
    ASSERT_EQ(after.size(), cards.size());
    std::set<std::string> names;
    std::set<std::string> employers;
    for (size_t p = 0; p < after.size(); ++p) {
      const std::string employer = after[p].substr(0, after[p].find('|'));
      EXPECT_TRUE(employer == "ACME" || employer == "ZULU" || after[p] == "MIDDLE|X") << after[p];
      employers.insert(employer);
      names.insert(after[p].substr(after[p].find('|') + 1));
      const bool head = p == 0 || employer != after[p - 1].substr(0, after[p - 1].find('|'));
      EXPECT_EQ(groupHeadFlag(static_cast<int>(p)), head ? 1 : 0) << p;
    }
    EXPECT_EQ(names.size(), cards.size());
    mixed += employers.size() == 3 ? 1 : 0;
    // The next round starts from what this one left.
    ASSERT_EQ(saveStore(), 0);
    closeStore();
  }
  // The child spends nearly all its time inside an edit: most kills find
  // the group half moved.
  EXPECT_GT(mixed, 0);
}

}  // namespace
}  // namespace storetest
