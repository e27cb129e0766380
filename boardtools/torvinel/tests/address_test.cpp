#include <gtest/gtest.h>

#include "boardtools/torvinel/loader.h"

namespace {

TEST(TorvinelAddress, ReadsHexadecimalWithOrWithoutPrefixAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"8000", 0x8000},      {"$8000", 0x8000},  {"0x8100", 0x8100},  {"0XaBc", 0xABC},
      {"ffffffff", 0xFFFFFFFFu}, {"100000000", std::nullopt}, {"", std::nullopt},
      {"$", std::nullopt},   {"0x", std::nullopt}, {"80g0", std::nullopt}, {"-10", std::nullopt},
      {" 8000", std::nullopt}, {"8000 ", std::nullopt}, {"$$8000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(torvinel::parse_address(c.text), c.value) << c.text;
}

}  // namespace
