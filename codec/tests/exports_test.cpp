// The exports' frames: lock order, unlocking on every path, refusals and kept state.
#include <gtest/gtest.h>

#include <functional>

#include "codec/tests/codec_test_support.h"

namespace {

using codec_test::Handle;
using win::LockEvent;

// One byte for each macroblock of a 240-line picture: 15 rows of 16.
std::vector<uint8_t> attrs(uint8_t v = 0) { return std::vector<uint8_t>(240, v); }

TEST(Exports, OrdinalsNamesAndLoadState) {
  const char* names[] = {"WEP", "UNCOMPRESSVRL", "COMPRESSVRL", "RGBYUV", "YUVRGB", "INITIAL_VRL", "BMP2YYUV", "YYUV2BMP"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(vrl::kExports[i].ordinal, i + 1);
    EXPECT_STREQ(vrl::kExports[i].name, names[i]);
  }
  EXPECT_NE(vrl::instance_handle(), 0);  // entered at load
  EXPECT_EQ(LIBMAIN(42, 0, 1024, ""), 1);
  EXPECT_EQ(vrl::instance_handle(), 42);
  EXPECT_EQ(WEP(0), 1);
  EXPECT_EQ(vrl::instance_handle(), 0);
  // Enters again because the instance handle is shared by the whole process and WEP has just
  // cleared it.
  EXPECT_EQ(LIBMAIN(1, 0, 0, ""), 1);
}

// Each export with a first and a second handle, in the order it locks them and the
// order it unlocks them at the end.
struct Frame {
  const char* name;
  // Takes the handles in lock order, not in the export's own parameter order, which is why the
  // UNCOMPRESSVRL entry swaps them. Results are widened to long so that one signature serves all
  // four exports.
  std::function<long(win::HGLOBAL first, win::HGLOBAL second)> call;
  bool unlock_second_first;  // UNCOMPRESSVRL unlocks the code before the picture
  size_t first_bytes, second_bytes;
};

std::vector<Frame> frames() {
  // Static because the returned callables use it after this function has ended; a plain local
  // would leave them with a dangling pointer.
  static const auto a = attrs();
  return {
      {"UNCOMPRESSVRL", [](win::HGLOBAL pic, win::HGLOBAL code) { return long(UNCOMPRESSVRL(code, pic, 240)); },
       true, codec_test::kPicture240, 4096},
      {"COMPRESSVRL",
       [](win::HGLOBAL pic, win::HGLOBAL code) { return long(COMPRESSVRL(pic, code, 240, nullptr, a.data())); },
       false, codec_test::kPicture240, 131072},
      {"BMP2YYUV", [](win::HGLOBAL bmp, win::HGLOBAL pic) { return long(BMP2YYUV(bmp, pic)); }, false, 184374,
       codec_test::kPicture240},
      {"YYUV2BMP", [](win::HGLOBAL pic, win::HGLOBAL bmp) { return long(YYUV2BMP(pic, bmp, 256, 240)); }, false,
       codec_test::kPicture240, 184374},
  };
}

TEST(Exports, LockFailuresUnlockWhatWasLockedAndReturnZero) {
  INITIAL_VRL();
  for (const Frame& f : frames()) {
    for (int failing = 0; failing < 2; ++failing) {
      Handle first(f.first_bytes, 0), second(f.second_bytes, 0);
      win::HGLOBAL bad = failing == 0 ? win::HGLOBAL(first) : win::HGLOBAL(second);
      // Copies taken before the call, to prove afterwards that a failed lock leaves both blocks
      // unchanged.
      auto before_first = first.bytes(), before_second = second.bytes();
      win::set_lock_failure(bad, true);
      // Logging starts after the blocks have been built and read, so the log holds the export's
      // own calls.
      win::set_lock_logging(true);
      EXPECT_EQ(f.call(first, second), 0) << f.name << " lock " << failing;
      std::vector<LockEvent> want;
      if (failing == 0) {
        // With the first lock refused, the second must not even be tried, and there is nothing to
        // unlock.
        want = {{LockEvent::LockFailed, first}};
      } else {
        want = {{LockEvent::Lock, first}, {LockEvent::LockFailed, second}, {LockEvent::Unlock, first}};
      }
      EXPECT_EQ(win::lock_log(), want) << f.name << " lock " << failing;
      win::set_lock_failure(bad, false);
      win::set_lock_logging(false);
      EXPECT_EQ(first.locks() + second.locks(), 0u) << f.name;
      EXPECT_EQ(first.bytes(), before_first) << f.name;
      EXPECT_EQ(second.bytes(), before_second) << f.name;
    }
  }
}

TEST(Exports, SuccessLocksInOrderAndUnlocksBoth) {
  INITIAL_VRL();
  // Valid inputs for each export: a grey picture, its code, a grey bitmap.
  std::vector<uint8_t> pic(codec_test::kPicture240, 128), bmp(184374, 128);
  {
    Handle p(pic), b(184374);
    ASSERT_EQ(YYUV2BMP(p, b, 256, 240), 1);
    // Replaces the plain fill with a bitmap that has a real header, which BMP2YYUV needs in order
    // to succeed.
    bmp = b.bytes();
  }
  Handle code(131072);
  {
    Handle p(pic);
    // The table passed here is also the one in force when the COMPRESSVRL frame below passes a
    // null table.
    ASSERT_GT(COMPRESSVRL(p, code, 240, codec_test::default_table().data(), attrs().data()), 0);
  }
  for (const Frame& f : frames()) {
    // A std::string, so that the comparisons below look at the text and not at pointers.
    std::string n = f.name;
    Handle first(n == "BMP2YYUV" ? bmp : pic);
    Handle second(n == "UNCOMPRESSVRL" ? code.bytes() : std::vector<uint8_t>(f.second_bytes, 0));
    win::set_lock_logging(true);
    // Greater than zero covers both kinds of success: 1 from the converters and the decoder, a
    // code length from COMPRESSVRL.
    EXPECT_GT(f.call(first, second), 0) << f.name;
    std::vector<LockEvent> want = {{LockEvent::Lock, first}, {LockEvent::Lock, second}};
    if (f.unlock_second_first)
      want.insert(want.end(), {{LockEvent::Unlock, second}, {LockEvent::Unlock, first}});
    else
      want.insert(want.end(), {{LockEvent::Unlock, first}, {LockEvent::Unlock, second}});
    EXPECT_EQ(win::lock_log(), want) << f.name;
    win::set_lock_logging(false);
    EXPECT_EQ(first.locks() + second.locks(), 0u) << f.name;
  }
}

TEST(Exports, CompressKeepsTheLastTableAndHandlesOddHeights) {
  auto picture = codec_test::make_picture(codec_test::Kind::Photo);
  std::vector<uint8_t> table(128, 40);
  // Compresses a fresh copy of the picture and returns just the code bytes, or an empty vector
  // when the result is zero or less. A `picture_bytes` of 0 keeps the full picture size.
  auto run = [&](int16_t height, const uint8_t* t, const uint8_t* a, size_t picture_bytes = 0) {
    auto p = picture;
    if (picture_bytes) p.resize(picture_bytes);
    Handle pic(p), code(131072);
    int32_t n = COMPRESSVRL(pic, code, height, t, a);
    EXPECT_EQ(pic.locks() + code.locks(), 0u);
    return code.bytes(size_t(n > 0 ? n : 0));
  };
  auto a = attrs(3);
  auto with_table = run(240, table.data(), a.data());
  ASSERT_FALSE(with_table.empty());
  // The 128 table bytes follow the four-byte head, so they fill bytes 4 to 131 of the first
  // segment.
  EXPECT_EQ(std::vector<uint8_t>(with_table.begin() + 4, with_table.begin() + 132), table);
  EXPECT_EQ(run(240, nullptr, a.data()), with_table);  // the table passed last
  EXPECT_EQ(run(250, nullptr, a.data()), with_table);  // 15 segments, as for 240

  // Height 8 codes nothing, but its table still replaces the base table.
  auto defaults = codec_test::default_table();
  // 8 / 16 gives no rows, hence the empty code. The next call passes no table and must show this
  // one in its head.
  EXPECT_TRUE(run(8, defaults.data(), a.data()).empty());
  auto with_defaults = run(240, nullptr, a.data());
  EXPECT_EQ(std::vector<uint8_t>(with_defaults.begin() + 4, with_defaults.begin() + 132), defaults);

  // Refusals leave the base table as it was.
  EXPECT_TRUE(run(256, table.data(), a.data()).empty());  // row 16 has no attributes
  EXPECT_TRUE(run(240, table.data(), nullptr).empty());   // no attribute table
  EXPECT_TRUE(run(240, table.data(), a.data(), codec_test::kPicture240 - 1).empty());  // picture block short
  // The refused calls above were given `table`. Had one of them stored it, this code would carry
  // 40s instead of the default steps.
  EXPECT_EQ(run(240, nullptr, a.data()), with_defaults);
  EXPECT_EQ(run(32, nullptr, a.data()), run(32, defaults.data(), a.data()));
}

TEST(Exports, UncompressRefusalsAndEmptyHeights) {
  // `none` is 16 zero bytes without a segment head, so the calls below can succeed only by
  // decoding no rows.
  Handle pic(codec_test::kPicture240, 5), none(16, 0);
  EXPECT_EQ(UNCOMPRESSVRL(none, pic, 0), 1);
  EXPECT_EQ(UNCOMPRESSVRL(none, pic, 15), 1);
  EXPECT_EQ(UNCOMPRESSVRL(none, pic, -40), 1);
  for (uint8_t v : pic.bytes()) ASSERT_EQ(v, 5);
  // A picture block too small for the rows asked for: nothing is decoded.
  Handle small(6144 * 2, 5);
  std::vector<uint8_t> grey(codec_test::kPicture240, 128);
  Handle p(grey), code(131072);
  ASSERT_GT(COMPRESSVRL(p, code, 240, codec_test::default_table().data(), attrs().data()), 0);
  // 48 lines need 3 * 6144 = 18432 bytes and the block has 12288. The 32 lines asked for below fit
  // exactly, and the code's other 13 segments are then left unread.
  EXPECT_EQ(UNCOMPRESSVRL(code, small, 48), 0);
  for (uint8_t v : small.bytes()) ASSERT_EQ(v, 5);
  EXPECT_EQ(UNCOMPRESSVRL(code, small, 32), 1);
  EXPECT_EQ(small.locks() + code.locks(), 0u);
}

}  // namespace
