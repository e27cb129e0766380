/*
 * Checks the codec's Huffman codes, the decoding trees that go with them, and the zigzag scan.
 * Chosen codes are compared as strings of bits; then each table is checked as a whole, by its
 * symbol count, its use of the code space and a walk through its tree for every coded symbol. The
 * encoder's entries and the decoder's trees thus have to agree bit for bit. The scan is checked at
 * its start and end and for visiting each of the 64 positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/vrltables.h"

namespace {

// An entry holds the code's length in its low four bits and the code itself from bit 15 downwards.
// "110" is therefore 0xC003: the length is 3, and bits 15, 14 and 13 read 1, 1, 0. A zero entry
// gives an empty string.
std::string code_of(int table, int symbol) {
  uint16_t e = vrl::huffman_table[table][symbol];
  int len = e & 15;
  std::string s;
  for (int i = 0; i < len; ++i) s += ((e >> (15 - i)) & 1) ? '1' : '0';
  return s;
}

TEST(HuffmanTables, TellingCodes) {
  struct Case {
    int table;
    int symbol;
    const char* code;
  };
  const Case cases[] = {
      {vrl::kLumDC, 0x00, "000"}, {vrl::kLumDC, 0x02, "001"}, {vrl::kLumDC, 0x07, "110"},
      {vrl::kLumDC, 0x01, "1110"}, {vrl::kLumDC, 0x08, "111100"}, {vrl::kLumDC, 0x09, "1111010"},
      {vrl::kLumDC, 0x0F, "1111011"}, {vrl::kLumDC, 0x10, "111110000"}, {vrl::kLumDC, 0x1F, "111111111"},
      {vrl::kChromDC, 0x00, "00"}, {vrl::kChromDC, 0x01, "01"}, {vrl::kChromDC, 0x02, "10"},
      {vrl::kChromDC, 0x03, "110"}, {vrl::kChromDC, 0x07, "1111110"}, {vrl::kChromDC, 0x08, "11111110"},
      {vrl::kChromDC, 0x09, "11111111"},
      {vrl::kLumAC, 0x01, "00"}, {vrl::kLumAC, 0x02, "01"}, {vrl::kLumAC, 0x03, "100"},
      {vrl::kLumAC, 0x04, "1010"}, {vrl::kLumAC, 0x11, "1011"}, {vrl::kLumAC, 0x05, "11000"},
      {vrl::kLumAC, 0x21, "11010"}, {vrl::kLumAC, 0x51, "111001"}, {vrl::kLumAC, 0x61, "1110110"},
      {vrl::kLumAC, 0x07, "111011100"}, {vrl::kLumAC, 0x71, "111011101"}, {vrl::kLumAC, 0x09, "11101111000"},
      {vrl::kLumAC, 0xF9, "11110000111"}, {vrl::kLumAC, 0x08, "111100010000"},
      {vrl::kLumAC, 0xF8, "111101111110"}, {vrl::kLumAC, 0x10, "111101111111"}, {vrl::kLumAC, 0x00, "11111"},
      {vrl::kChromAC, 0x01, "00"}, {vrl::kChromAC, 0x02, "01"}, {vrl::kChromAC, 0x11, "100"},
      {vrl::kChromAC, 0x03, "1010"}, {vrl::kChromAC, 0x21, "1011"}, {vrl::kChromAC, 0x04, "11000"},
      {vrl::kChromAC, 0x51, "111000"}, {vrl::kChromAC, 0x05, "1110010"}, {vrl::kChromAC, 0x71, "1110110"},
      {vrl::kChromAC, 0x32, "111011100"}, {vrl::kChromAC, 0x81, "111011101"},
      {vrl::kChromAC, 0x09, "11101111000"}, {vrl::kChromAC, 0x06, "111100010000"},
      {vrl::kChromAC, 0xF8, "111101111110"}, {vrl::kChromAC, 0x10, "111101111111"},
      {vrl::kChromAC, 0x00, "11111"},
  };
  for (const Case& c : cases) EXPECT_EQ(code_of(c.table, c.symbol), c.code) << c.table << " " << c.symbol;
}

TEST(HuffmanTables, SymbolSetsFillTheirCodeSpaceAndTreesHaveTheirSizes) {
  const int symbols[4] = {27, 146, 10, 146};
  // A binary tree whose inner nodes all have two children has 2n - 1 nodes for n leaves: 27
  // symbols give 53, 146 give 291 and 10 give 19.
  const int tree_nodes[4] = {53, 291, 19, 291};
  for (int t = 0; t < 4; ++t) {
    int n = 0;
    double kraft = 0;
    for (int s = 0; s < 256; ++s) {
      uint16_t e = vrl::huffman_table[t][s];
      // Zero marks a symbol that has no code in this table.
      if (!e) continue;
      ++n;
      // With at most 12 bits, the code stays in the entry's upper 12 bits and can't run into the
      // length below it.
      EXPECT_LE(e & 15, 12);
      // A code of length L takes up 1 / 2^L of the code space. A sum of exactly 1 leaves no bit
      // pattern unused; the terms are powers of two, so the double sum has no rounding error.
      kraft += 1.0 / double(1 << (e & 15));
    }
    EXPECT_EQ(n, symbols[t]) << t;
    EXPECT_DOUBLE_EQ(kraft, 1.0) << t;
    EXPECT_EQ(vrl::node[t].used, tree_nodes[t]) << t;
    // Every leaf of the tree is reached by its symbol's code.
    for (int s = 0; s < 256; ++s) {
      uint16_t e = vrl::huffman_table[t][s];
      if (!e) continue;
      int len = e & 15, n2 = 0;
      for (int i = 0; i < len; ++i) {
        // Value 0 marks an inner node. Meeting a leaf before the last bit would mean that a
        // shorter code is a prefix of this one.
        ASSERT_EQ(vrl::node[t].nodes[n2].value, 0);
        n2 = ((e >> (15 - i)) & 1) ? vrl::node[t].nodes[n2].right : vrl::node[t].nodes[n2].left;
      }
      // Leaves hold the symbol plus 0x200, which keeps the leaf of symbol 0 distinct from an inner
      // node's 0.
      EXPECT_EQ(vrl::node[t].nodes[n2].value, 0x200 + s);
    }
  }
}

TEST(Zigzag, FollowsTheStandardOrder) {
  const uint8_t first[] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(vrl::kZigzagNatural[k], first[k]) << k;
  EXPECT_EQ(vrl::kZigzagNatural[63], 63);
  // This table starts one step later than kZigzagNatural: its entry 0 is row 0, column 1, which is
  // natural index 1 at scan position 1. The DC position has no entry at the start.
  EXPECT_EQ(vrl::zigzag_table[0].row, 0);
  EXPECT_EQ(vrl::zigzag_table[0].col, 1);
  EXPECT_EQ(vrl::zigzag_table[1].row, 1);
  EXPECT_EQ(vrl::zigzag_table[1].col, 0);
  bool seen[64] = {};
  // 64 scan positions that together reach all 64 cells can't repeat one, so the scan is a
  // permutation.
  for (int k = 0; k < 64; ++k) seen[vrl::kZigzagNatural[k]] = true;
  for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace
