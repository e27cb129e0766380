/*
 * Derives the tables at compile time from lists of code lengths. make_codes turns the lengths into
 * packed encoder entries, and make_tree unpacks those same entries into decoder trees, so a
 * changed length reaches both sides. One walk of the 8 x 8 block feeds both zigzag arrays. The
 * exported arrays are constant-initialised, so they are ready before any dynamic initialiser runs.
 */
#include "codec/vrltables.h"

#include <algorithm>

namespace vrl {
namespace {

using Lengths = std::array<uint8_t, 256>;

// Length 0 marks a symbol the table does not hold. These lengths fill the code space exactly, from
// 000 to 111111111.
constexpr Lengths lum_dc_lengths() {
  Lengths L{};
  for (int s : {0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}) L[s] = 3;
  L[0x01] = 4;
  L[0x08] = 6;
  L[0x09] = 7;
  L[0x0F] = 7;  // null-run escape
  for (int s = 0x10; s <= 0x1F; ++s) L[s] = 9;  // quantiser scale 0..15
  return L;
}

constexpr Lengths chrom_dc_lengths() {
  Lengths L{};
  L[0x00] = L[0x01] = L[0x02] = 2;
  L[0x03] = 3;
  L[0x04] = 4;
  L[0x05] = 5;
  L[0x06] = 6;
  L[0x07] = 7;
  L[0x08] = L[0x09] = 8;
  return L;
}

struct LenSym {
  uint8_t length;
  uint8_t symbol;
};

// AC tables: end of block (0x00), sixteen zeros (0x10) and every (run << 4) | size;
// size-9 symbols take 11 bits, all others 12 unless listed.
template <size_t N>
constexpr Lengths ac_lengths(const std::array<LenSym, N>& listed) {
  Lengths L{};
  for (int run = 0; run < 16; ++run)
    for (int size = 1; size <= 9; ++size) L[(run << 4) | size] = size == 9 ? 11 : 12;
  L[0x10] = 12;
  // Must follow the defaults, since it overwrites them: 0x01 goes from 12 bits to 2. 0x00 gets its
  // length only here.
  for (const LenSym& ls : listed) L[ls.symbol] = ls.length;
  return L;
}

constexpr std::array<LenSym, 18> kLumACListed = {{{2, 0x01}, {2, 0x02}, {3, 0x03}, {4, 0x04}, {4, 0x11},
                                                  {5, 0x00}, {5, 0x05}, {5, 0x12}, {5, 0x21}, {6, 0x06},
                                                  {6, 0x31}, {6, 0x41}, {6, 0x51}, {7, 0x13}, {7, 0x22},
                                                  {7, 0x61}, {9, 0x07}, {9, 0x71}}};
constexpr std::array<LenSym, 18> kChromACListed = {{{2, 0x01}, {2, 0x02}, {3, 0x11}, {4, 0x03}, {4, 0x21},
                                                    {5, 0x00}, {5, 0x04}, {5, 0x12}, {5, 0x31}, {5, 0x41},
                                                    {6, 0x51}, {7, 0x05}, {7, 0x13}, {7, 0x22}, {7, 0x61},
                                                    {7, 0x71}, {9, 0x32}, {9, 0x81}}};

// Codes from lengths: symbols by length, then by value (in AC tables 0x10 last among
// its length and 0x00 after all others); each code is the previous plus one, shifted
// left by the growth in length or right by the shrink.
constexpr std::array<uint16_t, 256> make_codes(const Lengths& L, bool ac) {
  std::array<int, 256> order{};
  int n = 0;
  for (int s = 0; s < 256; ++s)
    if (L[s]) order[n++] = s;
  // The second part of the key is at most 0x100, so the length always outweighs it; 1 << 20 lies
  // above every other key, the largest being 12 * 0x200 + 0x100 = 6400.
  auto key = [&](int s) {
    if (ac && s == 0x00) return 1 << 20;
    int sub = (ac && s == 0x10) ? 0x100 : s;
    return L[s] * 0x200 + sub;
  };
  for (int i = 1; i < n; ++i)  // insertion sort (constexpr)
    for (int j = i; j > 0 && key(order[j - 1]) > key(order[j]); --j) std::swap(order[j - 1], order[j]);
  std::array<uint16_t, 256> e{};
  uint32_t code = 0;
  int len = L[order[0]];
  for (int i = 0; i < n; ++i) {
    int s = order[i];
    if (i > 0) {
      int nl = L[s];
      code += 1;
      // In the luminance DC table the last 3-bit code is 6, so the 4-bit one is 7 << 1 = 14. In
      // both AC tables the last 12-bit code is 3967, so 0x00 gets 3968 >> 7 = 31, five ones.
      code = nl >= len ? code << (nl - len) : code >> (len - nl);
      len = nl;
    }
    // Code 14 of 4 bits packs to 0xE004. Even code 0 gives a non-zero entry, because the length is
    // in it.
    e[s] = static_cast<uint16_t>((code << (16 - len)) | len);
  }
  return e;
}

// The root is never a child, so index 0 in left or right means no child yet. An AC table's 146
// symbols need 146 leaves and 145 inner nodes, 291 of the 292 available.
constexpr HuffTree make_tree(const std::array<uint16_t, 256>& e) {
  HuffTree t{};
  t.used = 1;
  for (int s = 0; s < 256; ++s) {
    if (!e[s]) continue;
    int len = e[s] & 15;
    int code = e[s] >> (16 - len);
    int n = 0;
    for (int b = len - 1; b >= 0; --b) {
      bool one = (code >> b) & 1;
      uint16_t& next = one ? t.nodes[n].right : t.nodes[n].left;
      if (!next) next = static_cast<uint16_t>(t.used++);
      n = next;
    }
    t.nodes[n].value = static_cast<uint16_t>(0x200 + s);
  }
  return t;
}

constexpr std::array<std::array<uint16_t, 256>, 4> make_all_codes() {
  return {make_codes(lum_dc_lengths(), false), make_codes(ac_lengths(kLumACListed), true),
          make_codes(chrom_dc_lengths(), false), make_codes(ac_lengths(kChromACListed), true)};
}

constexpr std::array<uint8_t, 64> make_zigzag() {
  std::array<uint8_t, 64> z{};
  int r = 0, c = 0;
  for (int k = 0; k < 64; ++k) {
    z[k] = static_cast<uint8_t>(8 * r + c);
    if ((r + c) % 2 == 0) {  // moving up and right
      if (c == 7) ++r;
      else if (r == 0) ++c;
      else { --r; ++c; }
    } else {  // moving down and left
      // At (7, 0) both edges are met; the row test must come first, or the walk would leave the
      // block.
      if (r == 7) ++c;
      else if (c == 0) ++r;
      else { ++r; --c; }
    }
  }
  return z;
}

}  // namespace


constexpr auto kCodes = make_all_codes();
constinit const std::array<std::array<uint16_t, 256>, 4> huffman_table = kCodes;
constinit const std::array<HuffTree, 4> node = {make_tree(kCodes[0]), make_tree(kCodes[1]), make_tree(kCodes[2]),
                                      make_tree(kCodes[3])};

constexpr auto kZig = make_zigzag();
constinit const std::array<uint8_t, 64> kZigzagNatural = kZig;
constinit const std::array<RowCol, 63> zigzag_table = [] {
  std::array<RowCol, 63> t{};
  // Position 0 is left out, so position k sits at k - 1: entry 1 is (1, 0), from natural index 8.
  for (int k = 1; k < 64; ++k) t[k - 1] = {static_cast<uint8_t>(kZig[k] / 8), static_cast<uint8_t>(kZig[k] % 8)};
  return t;
}();

}  // namespace vrl
