// The group head flags of the business cards under random sequences of
// inserts, employer edits, deletions, unmarked deletions and reloads: after
// every step exactly the first card of each employer run carries the flag,
// the cards are in employer-then-name order and the store holds what a plain
// model of the same steps holds.
#include <algorithm>
#include <random>

#include "tests/unit/store_fixture.h"

namespace storetest {
namespace {

class BusinessCardGroupsTest : public StoreTest {
 protected:
  int openCards() { return open(kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK"); }

  static std::string employerOf(const std::string &card) { return card.substr(0, card.find('|')); }

  // Checks the flags, the order and the contents against `model`.
  void expectConsistent(std::vector<std::string> model, const std::string &step) {
    SCOPED_TRACE(step);
    const std::vector<std::string> cards = shown();
    for (size_t p = 0; p < cards.size(); ++p) {
      const bool head = p == 0 || employerOf(cards[p]) != employerOf(cards[p - 1]);
      ASSERT_EQ(groupHeadFlag(static_cast<int>(p)), head ? 1 : 0) << "card " << p << " " << cards[p];
    }
    ASSERT_TRUE(std::is_sorted(cards.begin(), cards.end(), [](const std::string &a, const std::string &b) {
      const std::string ea = employerOf(a), eb = employerOf(b);
      if (ea != eb) {
        return ea < eb;
      }
      return a.substr(ea.size() + 1, 1) < b.substr(eb.size() + 1, 1);
    }));
    std::vector<std::string> sorted = cards;
    std::sort(sorted.begin(), sorted.end());
    std::sort(model.begin(), model.end());
    ASSERT_EQ(sorted, model);
  }
};

TEST_F(BusinessCardGroupsTest, FlagsFollowTheEmployerRunsThroughEveryOperation) {
  const char *const employers[] = {"ACME", "BETA", "CORP", "DYNE"};
  const char *const names[] = {"A", "M", "Z"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::filesystem::remove(root / "PQDTOOL.BSI");
    std::filesystem::remove(root / "PQDTOOL.BMK");
    ASSERT_EQ(openCards(), 0);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::string> model;
    int serial = 0;
    for (int step = 0; step < 60; ++step) {
      const int count = itemStore.itemCount;
      const int operation = count == 0 ? 0 : pick(10);
      std::string what;
      if (operation <= 3) {
        // Every card is unique through its serial number in the third field.
        std::string card = std::string(employers[pick(4)]) + "|" + names[pick(3)] + "|" + std::to_string(serial++);
        ASSERT_GE(append(card, pick(2)), 0);
        model.push_back(card);
        what = "insert " + card;
      } else if (operation <= 6) {
        const int position = pick(count);
        std::string old = shown()[position];
        std::string card = std::string(employers[pick(4)]) + old.substr(old.find('|'));
        ItemBuffer edited = buffer(card);
        ASSERT_GE(updateItem(&edited, markFlag(position), position), 0);
        *std::find(model.begin(), model.end(), old) = card;
        what = "edit " + old + " to " + card;
      } else if (operation == 7) {
        const int position = pick(count);
        std::string old = shown()[position];
        ASSERT_EQ(deleteItem(position), 0);
        model.erase(std::find(model.begin(), model.end(), old));
        what = "delete " + old;
      } else if (operation == 8) {
        std::vector<std::string> kept;
        const std::vector<std::string> cards = shown();
        for (int p = 0; p < count; ++p) {
          if (markFlag(p) != 0) {
            kept.push_back(cards[p]);
          }
        }
        ASSERT_EQ(deleteUnmarkedItems(), 0);
        model = kept;
        what = "unmarked delete";
      } else {
        ASSERT_EQ(saveStore(), 0);
        closeStore();
        ASSERT_GE(openCards(), 0);
        what = "reload";
      }
      expectConsistent(model, "step " + std::to_string(step) + ": " + what);
      if (HasFatalFailure()) {
        return;
      }
    }
    if (itemStore.itemCount > 0) {
      ASSERT_EQ(saveStore(), 0);
    }
    closeStore();
  }
}

}  // namespace
}  // namespace storetest
