// Fixed tables of the VRL code: the default quantisation table, the four Huffman
// tables (as encoder entries and as decoder trees) and the zigzag order.
#pragma once
#include <array>
#include <cstdint>

namespace vrl {

// Table numbers: 2 x kind + ac, kind 0 luminance, 1 chrominance.
enum HuffTable { kLumDC = 0, kLumAC = 1, kChromDC = 2, kChromAC = 3 };

// Default base quantisation table: 64 luminance then 64 chrominance entries, natural order.
inline constexpr std::array<uint8_t, 128> kDefaultQTable = {
    // luminance
    4, 3, 4, 5, 6, 6, 7, 7,            //
    3, 3, 4, 5, 6, 7, 7, 35,           //
    4, 4, 5, 5, 6, 7, 11, 59,          //
    4, 4, 5, 6, 7, 11, 23, 254,        //
    5, 5, 6, 7, 11, 35, 67, 254,       //
    5, 5, 6, 7, 27, 55, 254, 254,      //
    6, 6, 7, 11, 59, 75, 254, 254,     //
    7, 7, 11, 63, 119, 254, 254, 254,  //
    // chrominance
    12, 4, 5, 7, 19, 131, 254, 254,        //
    4, 4, 5, 7, 27, 254, 254, 254,         //
    4, 5, 7, 11, 99, 254, 254, 254,        //
    5, 6, 7, 19, 131, 254, 254, 254,       //
    7, 7, 11, 99, 254, 254, 254, 254,      //
    7, 11, 67, 254, 254, 254, 254, 254,    //
    11, 99, 254, 254, 254, 254, 254, 254,  //
    254, 254, 254, 254, 254, 254, 254, 254};

// Encoder entries: the code left-aligned in bits 15..4, its length in bits 3..0;
// 0 for a symbol the table does not hold.
extern const std::array<std::array<uint16_t, 256>, 4> huffman_table;

// Decoder trees: node 0 is the root; value 0 marks an inner node, 0x200 + symbol a leaf.
struct Node {
  uint16_t left;
  uint16_t right;
  uint16_t value;
};
constexpr int kTreeNodes = 292;
struct HuffTree {
  std::array<Node, kTreeNodes> nodes;
  int used;  // nodes in use
};
extern const std::array<HuffTree, 4> node;

// Zigzag order: (row, column) of zigzag positions 1..63, and the natural index
// (8 x row + column) of every zigzag position 0..63.
struct RowCol {
  uint8_t row;
  uint8_t col;
};
extern const std::array<RowCol, 63> zigzag_table;
extern const std::array<uint8_t, 64> kZigzagNatural;

}  // namespace vrl
