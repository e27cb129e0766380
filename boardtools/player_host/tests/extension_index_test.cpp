// The classification of file arguments by extension, against a model of the rule over
// many generated names.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "boardtools/player_host/player_host.h"

namespace {

// The rule on its own: the extension of the file-name part from its last dot, compared
// with the nine table entries, case ignored; -1 without one, -2 when it is not listed.
int model_index(const std::string& name) {
  static const char* const table[] = {".ATR", ".SUF", ".FRM", ".FSC", ".PIC",
                                      ".COL", ".AGC", ".AFM", ".BG8"};
  const size_t sep = name.find_last_of("/\\");
  const std::string file = sep == std::string::npos ? name : name.substr(sep + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return -1;
  std::string ext = file.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < 9; ++i)
    if (ext == table[i]) return i;
  return -2;
}

TEST(ExtensionIndex, ClassifiesByTheLastDotOfTheFileName) {
  const char* dirs[] = {"", "d/", "m.afm/", "a.col\\", "x.y/z/"};
  const char* bases[] = {"", "car", "car.agc", "a.b", "COL", "afm"};
  const char* exts[] = {"", ".afm", ".AFM", ".Agc", ".col", ".bg8", ".BG8", ".atr", ".suf",
                        ".frm", ".fsc", ".pic", ".afmx", ".af", ".", ".mix", ".agc.bak"};
  std::mt19937 rng(1223);
  auto pick = [&](const auto& list) { return std::string(list[rng() % std::size(list)]); };
  for (int i = 0; i < 5000; ++i) {
    const std::string name = pick(dirs) + pick(bases) + pick(exts);
    ASSERT_EQ(player_host::extension_index(name), model_index(name)) << name;
  }
}

}  // namespace
