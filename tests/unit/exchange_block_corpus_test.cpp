// The block parser's fuzz seeds, run here as the fuzz target runs them: each
// keeps the target's rules, and each is a block the parser takes whole (an
// item or the exchange end), so that a campaign starts past the checksums.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/exchange_block_input.h"

namespace {

TEST(ExchangeBlockCorpus, EverySeedParsesAndKeepsTheTargetsRules) {
  const std::filesystem::path corpus = std::filesystem::path(PQD_SOURCE_DIR) / "tests/fuzz/corpus/exchange_block";
  int seeds = 0;
  for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool holds = false;
    const int result = runExchangeBlockInput(bytes.data(), bytes.size(), &holds);
    EXPECT_TRUE(holds);
    EXPECT_TRUE(result == kBlockItem || result == kBlockExchangeEnd) << result;
    ++seeds;
  }
  EXPECT_GE(seeds, 8);
}

}  // namespace
