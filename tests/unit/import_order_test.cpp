// The order "1 To PQD" finds in a Telephone directory before it places new
// items, from the names held in memory.
#include <vector>

#include "output/import_order.h"
#include "store/items_internal.h"
#include "store_fixture.h"

using namespace storetest;

namespace {

class ImportOrderTest : public StoreTest {};

// The last item's bytes end the memory that holds the records, as a pack
// leaves it when the end record's last write failed (it is no longer held):
// the walk must read no byte past an item's own.
TEST_F(ImportOrderTest, TheWalkReadsNoBytePastTheLastItemsText) {
  struct Case {
    const char *first, *second;
    bool sorted;
  } const cases[] = {
      {"SMITH", "SMITHERS", true}, {"SMITHERS", "SMITH", false}, {"A", "A", true},
      {"Z", "A", false},           {"A|2", "A|1", true},         {"AB|1", "A|2", false},
  };  // the first field alone decides
  for (const Case &c : cases) {
    put("PQDTOOL.TEL", join({records({c.first, c.second}), endRecord()}));
    put("PQDTOOL.TMK", markFile({1, 2}));
    ASSERT_EQ(open(), 2) << c.first;
    storeImageForget(2);
    const size_t items = storeImage.slot[0].kept - 1 + storeImage.slot[1].kept - 1;
    std::vector<uint8_t> packed(storeImage.arena.begin(), storeImage.arena.begin() + static_cast<long>(items));
    storeImage.arena.swap(packed);
    ASSERT_EQ(beginImportOrder(), 0) << c.first;
    EXPECT_EQ(importOrderSorted(), c.sorted) << c.first << " / " << c.second;
    closeStore();
  }
}

}  // namespace
