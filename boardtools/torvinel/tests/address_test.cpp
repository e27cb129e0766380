#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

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
      {"8000h", 0x8000},     {"ffH", 0xFF},      {"0h", 0},           {"h", std::nullopt},
      {"8000hh", std::nullopt}, {"$8000h", std::nullopt}, {"0x80h", std::nullopt},
      {"100000000h", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(torvinel::parse_address(c.text), c.value) << c.text;
}

// Random texts against a model: an optional "$" or "0x" / "0X", then one or more
// hexadecimal digits and nothing else, or the digits followed by one "h" or "H"; read by
// strtoull, at most 32 bits.
TEST(TorvinelAddress, RandomTextsAgreeWithTheModel) {
  auto model = [](std::string t) -> std::optional<uint32_t> {
    if (!t.empty() && t[0] == '$') t.erase(0, 1);
    else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.erase(0, 2);
    else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) t.pop_back();
    if (t.empty() || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return std::nullopt;
    const std::string digits = t.substr(std::min(t.find_first_not_of('0'), t.size()));
    if (digits.size() > 8) return std::nullopt;
    return static_cast<uint32_t>(std::strtoull(t.c_str(), nullptr, 16));
  };
  const char alphabet[] = "0000123456789abcdefABCDEFxX$ +-ghH";
  std::mt19937 rng(1225);
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (size_t n = rng() % 13; n > 0; --n) t += alphabet[rng() % (sizeof alphabet - 1)];
    ASSERT_EQ(torvinel::parse_address(t), model(t)) << '"' << t << '"';
  }
}

}  // namespace
