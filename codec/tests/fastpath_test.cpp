// The fast encoder and decoder against the reference ones: the same bytes, results and
// kept state over many pictures, all levels and attribute bits, and damaged code.
#include <gtest/gtest.h>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/simd.h"
#include "codec/bitmap.h"
#include "codec/colour.h"
#include "codec/tests/codec_test_support.h"

namespace {

using codec_test::Kind;

const Kind kKinds[] = {Kind::Flat, Kind::Gradient, Kind::Noise, Kind::Extremes, Kind::Photo, Kind::Stripes};

// Makes 240 attribute bytes that depend on the arguments alone, so a failure can be repeated from
// the seed and level in its message.
std::vector<uint8_t> attributes_for(int variant, int level, uint32_t seed) {
  std::vector<uint8_t> a(240);
  uint32_t s = seed;
  for (int i = 0; i < 240; ++i) {
    s = s * 1103515245u + 12345u;
    // Takes the upper half of the generator's state, because the low bits of such a generator
    // repeat after short periods.
    int r = int(s >> 16);
    switch (variant) {
      case 0: a[i] = uint8_t(level); break;
      case 1: a[i] = uint8_t(level | 0x10); break;                                    // scale forced
      // About one macroblock in five gets the null bit. The low four bits are the level plus 0 to
      // 2, wrapped, so level 15 gives 15, 0 or 1.
      case 2: a[i] = uint8_t((r % 5 == 0 ? 0x80 : 0) | ((level + r % 3) & 15)); break;  // null runs
      default: a[i] = uint8_t(r & 0xFF); break;                                        // any bits
    }
  }
  return a;
}

// Runs both decoders from the same start state over the same code and compares the result, the
// picture and the state they leave. Both pictures start as 0x33, so the comparison also covers
// bytes a decoder skipped and rows written before a failure.
void expect_same_decoding(const std::vector<uint8_t>& code, int segments, const vrl::DecoderState& start,
                          const std::string& what) {
  std::vector<uint8_t> a(size_t(segments) * 6144, 0x33), b = a;
  vrl::DecoderState sa = start, sb = start;
  bool ra = vrl::decode_vrl(sa, code.data(), code.size(), a.data(), segments);
  bool rb = vrl::decode_vrl_plain(sb, code.data(), code.size(), b.data(), segments);
  EXPECT_EQ(ra, rb) << what;
  EXPECT_TRUE(a == b) << what;
  EXPECT_EQ(sa.QCx, sb.QCx) << what;
  EXPECT_EQ(std::memcmp(sa.qtable, sb.qtable, sizeof sa.qtable), 0) << what;
}

// Runs a check on every kernel the processor may choose.
class FastPathKernels : public codec_test::KernelTest {};
KX_ALL_KERNELS(FastPathKernels);

TEST_P(FastPathKernels, EncoderAndDecoderMatchTheReference) {
  std::vector<uint8_t> tables[2] = {codec_test::default_table(), std::vector<uint8_t>(128)};
  for (int i = 0; i < 128; ++i) tables[1][i] = uint8_t(1 + (i * 37) % 255);
  std::vector<uint8_t> fast(131072), plain(131072);
  int pictures = 0;
  for (Kind kind : kKinds) {
    // The kernels the processor would not choose on fewer pictures.
    const uint32_t seeds = scalar() ? 1 : GetParam() == codec_test::Kernels::Avx2 ? 2 : 3;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
      auto picture = codec_test::make_picture(kind, 15, seed);
      for (int level = 0; level < 16; ++level) {
        for (int variant = 0; variant < 4; ++variant) {
          const auto& table = tables[(level + variant + seed) % 2];
          auto a = attributes_for(variant, level, seed * 31 + uint32_t(level));
          std::string what = std::string(codec_test::kind_name(kind)) + " seed " + std::to_string(seed) +
                             " level " + std::to_string(level) + " variant " + std::to_string(variant);
          int32_t nf = vrl::encode_vrl(table.data(), a.data(), picture.data(), 15, fast.data(), fast.size());
          int32_t np = vrl::encode_vrl_plain(table.data(), a.data(), picture.data(), 15, plain.data(), plain.size());
          ASSERT_EQ(nf, np) << what;
          ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + nf, plain.begin())) << what;
          ++pictures;
          if (nf == 0) continue;
          std::vector<uint8_t> code(fast.begin(), fast.begin() + nf);
          expect_same_decoding(code, 15, {}, what);
          if (level % 5 == 0) {
            // Damaged code: cut short, and with bytes changed.
            expect_same_decoding(std::vector<uint8_t>(code.begin(), code.begin() + nf / 3), 15, {}, what + " cut");
            auto bad = code;
            for (size_t i = 140; i < bad.size(); i += 97) bad[i] = uint8_t(bad[i] * 13 + 1);
            expect_same_decoding(bad, 15, {}, what + " changed");
            expect_same_decoding(code, 16, {}, what + " one row more");
          }
        }
      }
    }
  }
  EXPECT_GE(pictures, 6 * 16 * 4);
}

TEST_P(FastPathKernels, EncoderMatchesWithSmallCodeBlocksAndHeights) {
  auto picture = codec_test::make_picture(Kind::Photo, 15, 9);
  auto a = attributes_for(2, 4, 5);
  for (int segments = 0; segments <= 15; segments += 3) {
    for (size_t cap : {size_t(0), size_t(3), size_t(140), size_t(2000), size_t(9000), size_t(65536), size_t(70000)}) {
      std::vector<uint8_t> fast(cap + 1, 0xEE), plain(cap + 1, 0xEE);
      int32_t nf = vrl::encode_vrl(vrl::kDefaultQTable.data(), a.data(), picture.data(), segments, fast.data(), cap);
      int32_t np =
          vrl::encode_vrl_plain(vrl::kDefaultQTable.data(), a.data(), picture.data(), segments, plain.data(), cap);
      ASSERT_EQ(nf, np) << segments << " " << cap;
      ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + nf, plain.begin())) << segments << " " << cap;
      EXPECT_EQ(fast[cap], 0xEE);  // nothing past the block
    }
  }
}

// Blocks whose values sit where the coder's grouping of words changes, coded from
// prepared coefficients at scale 0 (every step 1 but the chrominance DC's), against
// code written symbol by symbol: runs of sixteen zeros before the first, second, third
// and fourth value, one at the very end, coefficient 63 set (no end of block), a block
// without AC values, and values of every size, the largest included.
TEST_P(FastPathKernels, CodesRunsAndEndsOfCraftedBlocks) {
  using Values = std::vector<std::pair<int, int>>;  // zigzag position, value
  std::vector<Values> cases = {
      {},
      {{1, 1}},
      {{63, -1}},
      {{17, 5}},
      {{1, 2}, {18, -3}},
      {{1, 2}, {2, 3}, {19, -4}},
      {{1, 2}, {2, 3}, {3, 4}, {20, 7}},
      {{40, 300}},
      {{1, -2}, {62, 1}},
      {{16, 1}, {33, -1}, {50, 2}, {63, 511}},
  };
  Values dense;  // every coefficient, sizes 1..9 in turn, both signs
  for (int z = 1; z < 64; ++z) dense.push_back({z, ((1 << (z % 9 + 1)) - 1) * (z % 2 ? 1 : -1)});
  cases.push_back(dense);

  const auto& table = vrl::kDefaultQTable;
  const int chroma_dc_step = table[64] >> 2;
  std::vector<int16_t> coefficients(6144);  // one macroblock row, transposed blocks
  codec_test::CodeWriter expected;
  expected.out.reserve(8192);
  expected.begin_segment(codec_test::default_table());
  expected.sym(vrl::kLumDC, 0x10);  // scale 0
  int predictor[3] = {};
  for (int mb = 0; mb < 16; ++mb) {
    for (int offset : {0, 128, 64, 192, 256, 320}) {
      int index = mb * 6 + offset / 64, kind = offset >= 256 ? 1 : 0;
      int16_t* block = coefficients.data() + 384 * mb + offset;
      int natural[64] = {};
      natural[0] = (index * 37) % 509 - 254;
      for (auto [z, v] : cases[size_t(index) % cases.size()]) natural[vrl::kZigzagNatural[size_t(z)]] = v;
      for (int i = 0; i < 64; ++i) block[8 * (i % 8) + i / 8] = int16_t(natural[i]);
      int dc = kind ? vrl::quantise(natural[0], chroma_dc_step) : natural[0];
      int& pred = predictor[kind ? offset / 64 - 3 : 0];
      int d = dc - pred, size = vrl::category(d);
      pred = dc;
      expected.sym(2 * kind, size);
      expected.value(d, size);
      int run = 0;
      for (int z = 1; z < 64; ++z) {
        int v = natural[vrl::kZigzagNatural[size_t(z)]];
        if (v == 0) {
          ++run;
          continue;
        }
        for (; run >= 16; run -= 16) expected.sym(2 * kind + 1, 0x10);
        size = vrl::category(v);
        expected.sym(2 * kind + 1, run << 4 | size);
        expected.value(v, size);
        run = 0;
      }
      if (run > 0) expected.sym(2 * kind + 1, 0x00);
    }
  }
  expected.end_segment();
  std::vector<uint8_t> attributes(240, 0), code(131072);
  int32_t n = vrl::encode_vrl_prepared(table.data(), attributes.data(), coefficients.data(), 1, code.data(),
                                       code.size());
  ASSERT_EQ(size_t(n), expected.out.size());
  EXPECT_TRUE(std::equal(expected.out.begin(), expected.out.end(), code.begin()));
}

TEST(FastPath, DecoderKeepsStateLikeTheReference) {
  // A code without a table and with scales, decoded from a state left by an earlier call.
  auto picture = codec_test::make_picture(Kind::Gradient, 15, 4);
  auto a = attributes_for(1, 7, 2);
  std::vector<uint8_t> code(131072);
  int32_t n = vrl::encode_vrl(vrl::kDefaultQTable.data(), a.data(), picture.data(), 15, code.data(), code.size());
  ASSERT_GT(n, 0);
  code.resize(size_t(n));
  // Turns the first segment into one without a table: drop its 128 table bytes, change the second
  // head byte from FF to F8, and lower the length to match. All three edits are needed together,
  // or the head would no longer describe what follows it.
  code.erase(code.begin() + 4, code.begin() + 132);
  code[1] = 0xF8;
  // The length is stored high byte first and counts the table: a length of 900 (03 84) becomes 772
  // (03 04).
  int len = (code[2] << 8 | code[3]) - 128;
  code[2] = uint8_t(len >> 8);
  code[3] = uint8_t(len);
  vrl::DecoderState state;
  // Steps of 3 to 66, unlike the default table, so a decoder that ignored the kept state would
  // give another picture.
  for (int i = 0; i < 64; ++i) state.qtable[0][i] = state.qtable[1][i] = uint16_t(i + 3);
  state.QCx = 9;
  expect_same_decoding(code, 15, state, "kept state");
}

}  // namespace

namespace {

TEST(FastPath, BitmapConversionMatchesTheReference) {
  INITIAL_VRL();
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    // Room for 256 rows, while the heights used are 244, 248, 252 and 256. The first three fill 15
    // macroblock rows and the last fills 16.
    std::vector<uint8_t> bmp(54 + 768 * 256);
    uint32_t s = seed;
    // The header is random as well. Just the width, height and depth fields are set below, and
    // both converters must accept the rest as it comes.
    for (auto& b : bmp) {
      s = s * 1103515245u + 12345u;
      b = uint8_t(seed == 1 ? (s >> 16) & 1 ? 255 : 0 : s >> 16);  // seed 1: only extremes
    }
    bmp[18] = 0;
    bmp[19] = 1;
    bmp[20] = bmp[21] = 0;
    int height = 240 + int(seed) * 4;
    for (int i = 0; i < 4; ++i) bmp[22 + i] = uint8_t(height >> (8 * i));
    bmp[28] = 24;
    bmp[29] = 0;
    std::vector<uint8_t> fast(16 * 6144, 1), plain(16 * 6144, 1);
    ASSERT_TRUE(vrl::bmp_to_yyuv(bmp.data(), bmp.size(), fast.data(), fast.size()));
    ASSERT_TRUE(vrl::bmp_to_yyuv_plain(bmp.data(), bmp.size(), plain.data(), plain.size()));
    EXPECT_TRUE(fast == plain) << seed;
  }
  // Every colour: the products computed directly equal the tables' sums.
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; b += 5) {
        // The luminance weights add up to 256 and each set of chroma weights to 0, so a grey keeps
        // its value and gets chroma 128. The 32768 keeps the chroma sums between 128 and 65408, so
        // the shift gives 0 to 255 without a clamp.
        vrl::Yuv t = vrl::rgb_to_yuv(r, g, b);
        int y = (77 * r + 150 * g + 29 * b) >> 8;
        int u = (-43 * r - 85 * g + 128 * b + 32768) >> 8;
        int v = (128 * r - 107 * g - 21 * b + 32768) >> 8;
        ASSERT_EQ(t.y, y);
        ASSERT_EQ(t.u, u);
        ASSERT_EQ(t.v, v);
      }
}

TEST(FastPath, QuantiserReciprocalsAreExact) {
  for (int step = 1; step <= 254; ++step) {
    // The reciprocal is rounded up. For step 3 it is 699051; f = -10 gives n = 10 + 1 = 11, and 11
    // * 699051 >> 21 = 3, so the result is -3. The largest product, 1024 * 2^21 at step 1, still
    // fits in 32 unsigned bits.
    uint32_t m = ((1u << 21) + uint32_t(step) - 1) / uint32_t(step);
    for (int f = -1024; f <= 1024; ++f) {
      int n = (f < 0 ? -f : f) + step / 2;
      int v = int((uint32_t(n) * m) >> 21);
      ASSERT_EQ(f < 0 ? -v : v, vrl::quantise(f, step)) << f << " " << step;
    }
  }
}

}  // namespace

namespace {

// The vector transform on the blocks that drive its 16-bit sums hardest: samples of
// only 0 and 255 in many patterns, and random ones, at step 1 (coefficients as they are),
// with the steps given and left out, and the values times 16 as the encoder takes them.
TEST(FastPath, VectorTransformMatchesOnExtremeBlocks) {
  if (!vrl::have_avx2()) GTEST_SKIP() << "no AVX2";
  int32_t half[64], mult[64];  // steps of 1
  for (int i = 0; i < 64; ++i) {
    half[i] = 0;
    mult[i] = 1 << 21;
  }
  uint32_t s = 5;
  for (int trial = 0; trial < 20000; ++trial) {
    uint8_t block[64];
    for (int i = 0; i < 64; ++i) {
      s = s * 1103515245u + 12345u;
      int r = int(s >> 16);
      int row = i / 8, col = i % 8;
      switch (trial % 5) {
        case 0: block[i] = (r & 1) ? 255 : 0; break;
        case 1: block[i] = ((row + col + trial / 5) & 1) ? 255 : 0; break;
        case 2: block[i] = ((trial >> (row % 8)) & 1) ^ ((trial >> (col + 8)) & 1) ? 255 : 0; break;
        case 3: block[i] = uint8_t(r); break;
        default: block[i] = ((trial >> (i % 16)) & 1) ? 255 : 0; break;
      }
    }
    int16_t in[64], coef[64], q[64];
    for (int i = 0; i < 64; ++i) in[i] = int16_t(block[i] - 128);
    vrl::forward_dct(in, coef);
    struct Mode {
      const int32_t* half;
      const int32_t* mult;
      int scale;
    };
    for (Mode m : {Mode{half, mult, 0}, Mode{nullptr, nullptr, 0}, Mode{half, mult, 4}, Mode{nullptr, nullptr, 4}}) {
      uint64_t nonzero = vrl::fdct_quantise_avx2(block, m.half, m.mult, q, m.scale);
      for (int i = 0; i < 64; ++i) {
        int t = 8 * (i % 8) + i / 8;
        ASSERT_EQ(q[t], coef[i] * (1 << m.scale)) << trial << " " << i << " scale " << m.scale;
        ASSERT_EQ((nonzero >> t) & 1, uint64_t(coef[i] != 0)) << trial << " " << i;
      }
    }
  }
}

// The vector inverse transform with its dequantisation, on dense blocks that saturate
// the samples and the intermediate clamps, and on blocks with few rows or columns, for
// every extent the decoder passes.
TEST(FastPath, VectorInverseTransformMatchesOnExtremeBlocks) {
  if (!vrl::have_avx2()) GTEST_SKIP() << "no AVX2";
  uint32_t s = 11;
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return int(s >> 16);
  };
  for (int trial = 0; trial < 20000; ++trial) {
    // The extents go through all 64 pairs of 1 to 8 rows and columns as the trials advance.
    int rows = 1 + trial % 8, cols = 1 + (trial / 8) % 8;
    int32_t values[64] = {}, steps[64], expected[64] = {};
    for (int i = 0; i < 64; ++i) {
      steps[i] = (trial % 3 == 0) ? 1 : 1 + next() % 254;
      // Coefficients beyond the extent stay zero in both inputs, which is what the extent promises
      // to the vector kernel.
      if (i / 8 >= rows || i % 8 >= cols) continue;
      switch (trial % 4) {
        case 0: values[i] = (next() & 1) ? 255 : -256; break;  // every sum at its largest
        case 1: values[i] = ((i / 8 + i % 8 + trial) & 1) ? 600 : -600; break;
        default: values[i] = next() % 1023 - 511; break;
      }
      int64_t d = int64_t(values[i]) * steps[i];
      // The reference input is dequantised and clamped to -256 to 255 here, because idct takes
      // finished coefficients and works in place. The vector kernel gets the raw values and the
      // steps and has to apply the same clamp: 600 at step 1 counts as 255.
      expected[i] = int32_t(d < -256 ? -256 : (d > 255 ? 255 : d));
    }
    vrl::idct(expected);
    uint8_t out[64];
    vrl::idct_avx2(values, steps, rows, cols, out);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], expected[i]) << trial << " " << i;
  }
}

}  // namespace
