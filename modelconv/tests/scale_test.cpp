/*
 * Pins the numbers and text of model scaling. A chain of placements gives a bounding box,
 * auto_scale turns its largest absolute coordinate into a scale that keeps the model within 0.5,
 * check_scale judges a given scale, and the scale line reports name, scale and scaled box. The
 * scale is a whole number of 1/32768 steps unless even one step would be too large.
 */
#include "modelconv/scale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"

namespace modelconv {
namespace {

toolkit::SufObject box_object(Vector min, Vector max) {
  toolkit::SufObject o{};
  o.min = min;
  o.max = max;
  return o;
}

// Keeps bare pointers, so the object and the next placement must outlive the result; a chain is
// therefore built from its tail.
toolkit::Placement placed(toolkit::SufObject* o, const Matrix& m, toolkit::Placement* next = nullptr) {
  toolkit::Placement p{};
  p.object = o;
  p.mat = m;
  p.next = next;
  return p;
}

TEST(Scale, AutomaticScaleAndLineOfOneObject) {
  toolkit::SufObject car = box_object({-1, -2, -3}, {4, 5, 100});
  toolkit::Placement p = placed(&car, testing::identity());
  Vector max, min;
  ASSERT_TRUE(parts_bbox(&p, max, min));
  EXPECT_EQ(max_abs(max, min), 100.0);
  const double s = auto_scale(max, min);
  // 0.5 * 32768 / 100 = 163.84 is cut to 163; rounding up would push the coordinate 100 past 0.5.
  EXPECT_EQ(s, 163.0 / 32768);
  // The box is written in the order y z x, minimum before maximum: -2, -3, -1, then 5, 100, 4,
  // each times s.
  EXPECT_EQ(format_scale_line("car", s, max, min),
            "car  0.00497437  -0.00994873 -0.0149231 -0.00497437 0.0248718 0.497437 0.0198975\n");
  EXPECT_EQ(check_scale(max, min, 163.0 / 32768), 1);
  // 100 * 164 / 32768 is about 0.5005, just over the limit.
  EXPECT_EQ(check_scale(max, min, 164.0 / 32768), 0);
}

TEST(Scale, AutomaticScaleStaysPositiveAndFinite) {
  // For 0.75, 16384 / 0.75 = 21845.33 is cut to 21845 steps. Extents of 0.5 and less, 0 included,
  // stop at 1.0. At 20000 less than one step would remain, so the unrounded 0.5 / 20000 keeps the
  // scale above zero.
  struct Case {
    double m;
    double scale;
  } cases[] = {
      {100, 163.0 / 32768}, {1, 0.5},   {0.75, 21845.0 / 32768},
      {0.5, 1.0},           {0.25, 1.0}, {0, 1.0},
      {16384, 1.0 / 32768}, {20000, 0.5 / 20000}, {1e300, 0.5 / 1e300},
  };
  for (const Case& c : cases) {
    const Vector max{c.m, 0, 0}, min{0, -c.m / 2, 0};
    const double s = auto_scale(max, min);
    EXPECT_EQ(s, c.scale) << c.m;
    EXPECT_GT(s, 0) << c.m;
    EXPECT_LE(c.m * s, 0.5) << c.m;
  }
  // A given scale of up to 1.0 passes for a model within -0.5..0.5.
  EXPECT_EQ(check_scale(Vector{0.5, 0, 0}, Vector{0, 0, 0}, 1.0), 1);
}

TEST(Scale, BoxesFollowThePlacements) {
  toolkit::SufObject o = box_object({0, 0, 0}, {10, 2, 1});
  Matrix rot;
  // A quarter turn about z takes (x, y) to (-y, x), so the y range 0..2 becomes the x range -2..0.
  mat_rotate(rot, 2, 90);
  toolkit::Placement turned = placed(&o, rot);
  Vector max, min;
  ASSERT_TRUE(placement_bbox(turned, max, min));
  EXPECT_NEAR(max.y, 10, 1e-9);  // x extent became y extent
  EXPECT_NEAR(min.x, -2, 1e-9);
  EXPECT_NEAR(max.x, 0, 1e-9);

  Matrix moved;
  mat_translate(moved, Vector{1000, 0, 0});
  toolkit::Placement second = placed(&o, moved);
  toolkit::Placement first = placed(&o, testing::identity(), &second);
  ASSERT_TRUE(parts_bbox(&first, max, min));
  EXPECT_EQ(max.x, 1010);
  EXPECT_EQ(min.x, 0);
  // The largest coordinate is now 1010, and 16384 / 1010 = 16.2 is cut to 16.
  EXPECT_EQ(auto_scale(max, min), 16.0 / 32768);

  toolkit::Placement nothing = placed(nullptr, testing::identity());
  // A chain without any object has no box at all, which is reported as false and not as a box of
  // size zero.
  EXPECT_FALSE(parts_bbox(&nothing, max, min));
  EXPECT_FALSE(parts_bbox(nullptr, max, min));
}

TEST(Scale, LinesAreWrittenToTheFile) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(write_scale_line(f, "a", 0.5, Vector{1, 0, 0}, Vector{-1, 0, 0}));
  ASSERT_TRUE(write_scale_line(f, "b", 0.25, Vector{1, 2, 0}, Vector{0, 0, 0}));
  std::rewind(f);
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "a  0.5  0 0 -0.5 0 0 0.5\nb  0.25  0 0 0 0.5 0 0.25\n");
}

TEST(Scale, ALineStartsOnANewLineWhenTheFileEndsInsideOne) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "a  0.5  0 0 -0.5 0 0 0.5\n"},
      {"x  1  0 0 0 0 0 0\n", "x  1  0 0 0 0 0 0\na  0.5  0 0 -0.5 0 0 0.5\n"},
      {"x  1  0 0 0 0 0 0", "x  1  0 0 0 0 0 0\na  0.5  0 0 -0.5 0 0 0.5\n"},
      {"x  1  0 0 0 0 0 0\r\n", "x  1  0 0 0 0 0 0\r\na  0.5  0 0 -0.5 0 0 0.5\n"},
  };
  for (const auto& c : cases) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.before.data(), 1, c.before.size(), f);
    // Written without a rewind, so the line follows the existing text. Only the third text lacks a
    // final line feed and gets one; CR LF already counts as a finished line.
    ASSERT_TRUE(write_scale_line(f, "a", 0.5, Vector{1, 0, 0}, Vector{-1, 0, 0}));
    std::rewind(f);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), c.after) << c.before;
  }
}

}  // namespace
}  // namespace modelconv
