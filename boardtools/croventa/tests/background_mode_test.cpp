// The background mode from the first BG8 name, against a model of the rule over many
// generated names: directory, base name and extension put together from pieces.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "boardtools/croventa/croventa.h"

namespace {

// The rule on its own: drop the directory (up to the last '/' or '\'), then the
// extension (from the last dot), and look at how the rest begins, case ignored.
uint16_t model_mode(const std::string& name) {
  const size_t sep = name.find_last_of("/\\");
  std::string base = sep == std::string::npos ? name : name.substr(sep + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (base.rfind("__star", 0) == 0) return croventa::BG_MODE_STAR;
  if (base.rfind("__black", 0) == 0) return croventa::BG_MODE_BLACK;
  if (base.rfind("star", 0) == 0) return croventa::BG_MODE_STARNAME;
  return croventa::BG_MODE_PICTURES;
}

TEST(BackgroundMode, FollowsTheBaseNameOfTheFirstPicture) {
  const char* dirs[] = {"", "d/", "__star/", "star.d/", "a\\__black\\", "x/y/"};
  const char* heads[] = {"", "__star", "__STAR", "__Star", "__sta", "_star", "__black", "__BLACK",
                         "__blac", "star", "STAR", "sTaR", "sta", "black", "x__star", ".star"};
  const char* tails[] = {"", "field", "s", "_night", ".x", "__star"};
  const char* exts[] = {"", ".bg8", ".BG8", ".star", ".x.bg8", "."};
  std::mt19937 rng(1222);
  auto pick = [&](const auto& list) { return std::string(list[rng() % std::size(list)]); };
  for (int i = 0; i < 5000; ++i) {
    const std::string name = pick(dirs) + pick(heads) + pick(tails) + pick(exts);
    ASSERT_EQ(croventa::background_mode(name), model_mode(name)) << name;
  }
  EXPECT_EQ(croventa::background_mode(""), croventa::BG_MODE_PICTURES) << "no BG8 argument";
}

}  // namespace
