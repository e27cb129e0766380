/*
 * Finds which part of an object's box the camera can see and how deep it reaches. box_corners
 * makes the eight corners, and clip_check sorts them into outside, partly or wholly inside. For a
 * partly visible box, clip_box_faces sends each face through clip_polygon_to_view, which cuts it
 * at the near plane, projects it, cuts it at the sides and converts it back; depth_min_max can
 * then take the depth range of the points. The functions keep no state between calls, and v must
 * not be 0, because k is 0.5 / v.
 */
#include "motionconv/view_clip.h"

#include <cmath>
#include <cstdio>

#include "platform/dos/textout.h"

namespace motionconv {

namespace {

double coord(const Vector& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

// The four corners of each face, in order around the face.
constexpr int kFaces[6][4] = {
    {0, 1, 3, 2},  // minimum z
    {4, 5, 7, 6},  // maximum z
    {0, 2, 6, 4},  // minimum x
    {1, 3, 7, 5},  // maximum x
    {0, 4, 5, 1},  // minimum y
    {2, 6, 7, 3},  // maximum y
};

}  // namespace

// A set bit means that the point is on the visible side of that plane. With v = 1, k is 0.5: (-10,
// 3, 0) gets 31, while (-10, 6, 0) fails y <= 5 and gets 29.
int clip_check(const Vector* points, int count, double v, bool debug) {
  double k = 0.5 / v;
  int inside = 31, outside = 0;
  for (int i = 0; i < count; ++i) {
    const Vector& p = points[i];
    int flags = 0;
    if (p.x <= 0) flags |= 16;
    if (p.x * k - p.y <= 0) flags |= 1;
    if (p.x * k + p.y <= 0) flags |= 2;
    if (p.x * k - p.z <= 0) flags |= 4;
    if (p.x * k + p.z <= 0) flags |= 8;
    if (debug) dos::print_msg(stdout, "x=%8g, y=%8g, z=%8g, flag=%d\n", p.x, p.y, p.z, flags);
    inside &= flags;
    outside |= flags;
  }
  if (debug) dos::print_msg(stdout, "isin=%d,isout=%d\n", inside, outside);
  // A bit missing from the union means that no point is inside that plane, so the whole box is
  // out. An empty list ends here too. A box that misses the pyramid near an edge, without one
  // plane excluding it, still counts as partly visible.
  if (outside != 31) return CLIP_OUTSIDE;
  if (inside == 31) return CLIP_INSIDE;
  return CLIP_PARTLY;
}

void box_corners(Vector corners[8], const double box[6], double s) {
  double b[6];
  // Limits of -1 and 1 at s = 1/512 become -512 and 512; corner 5, with bits 0 and 2 set, is then
  // (512, -512, 512).
  for (int i = 0; i < 6; ++i) b[i] = s > 0 ? box[i] / s : 0.0;
  for (int i = 0; i < 8; ++i) {
    corners[i].x = (i & 1) ? b[3] : b[0];
    corners[i].y = (i & 2) ? b[4] : b[1];
    corners[i].z = (i & 4) ? b[5] : b[2];
  }
}

// Measures the eye's offset from corner 0 along each of the three edges, so the box may be
// rotated, but its edges must still be at right angles. Points on a face count as inside.
int eye_in_box(const Vector corners[8], const Vector& eye) {
  Vector edge[3];
  vec_sub(edge[0], corners[1], corners[0]);
  vec_sub(edge[1], corners[2], corners[0]);
  vec_sub(edge[2], corners[4], corners[0]);
  double len[3];
  for (int i = 0; i < 3; ++i) {
    len[i] = vec_length(edge[i]);
    // Written as a negation so that a NaN length is refused along with zero, before the division
    // below.
    if (!(len[i] > 0)) return 0;
  }
  Vector d;
  vec_sub(d, eye, corners[0]);
  for (int i = 0; i < 3; ++i) {
    Vector unit = {edge[i].x / len[i], edge[i].y / len[i], edge[i].z / len[i]};
    double t = vec_dot(unit, d);
    if (!(0 <= t && t <= len[i])) return 0;
  }
  return 1;
}

int clip_box_faces(std::vector<Vector>& points, const Vector corners[8], double v, double D) {
  std::vector<Vector> polygon;
  for (const auto& face : kFaces) {
    polygon.assign({corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]});
    clip_polygon_to_view(polygon, v, D);
    points.insert(points.end(), polygon.begin(), polygon.end());
  }
  // Points already in the vector are kept and counted as well.
  return static_cast<int>(points.size());
}

int clip_polygon_to_view(std::vector<Vector>& polygon, double v, double D) {
  double k = 0.5 / v;

  // Near plane: keep what lies in front of x = D.
  size_t in_front = 0;
  for (const Vector& p : polygon)
    if (p.x <= D) ++in_front;
  if (in_front == 0) {
    polygon.clear();
    return 0;
  }
  // This must come before the projection, which divides by -x and would mirror points behind the
  // eye. Points exactly at D count as in front above but not in the cut; if the cut leaves
  // nothing, the union of flags below stays 0 and the function returns 0.
  if (in_front != polygon.size()) clip_polygon_plane(polygon, 0, D, false);

  // Project, so that straight edges stay straight under interpolation.
  for (Vector& p : polygon) {
    if (p.x == 0) {
      p.y = p.z = 0;
    } else {
      // (-10, 3, 0) becomes y = 0.3 and x = 0.1. The reciprocal of the depth is stored because it,
      // unlike the depth, varies linearly along a projected edge, so the side cuts can interpolate
      // it.
      p.y = p.y / -p.x;
      p.z = p.z / -p.x;
      p.x = 1 / -p.x;
    }
  }

  int all = 15, any = 0;
  for (const Vector& p : polygon) {
    int flags = 0;
    if (-k <= p.y) flags |= 1;
    if (p.y <= k) flags |= 2;
    if (-k <= p.z) flags |= 4;
    if (p.z <= k) flags |= 8;
    all &= flags;
    any |= flags;
  }
  if (any != 15) {
    polygon.clear();
    return 0;
  }
  if (all != 15) {
    struct Side {
      int flag, axis;
      double value;
      bool keep_above;
    };
    const Side sides[4] = {{1, 1, -k, true}, {2, 1, k, false}, {4, 2, -k, true}, {8, 2, k, false}};
    for (const Side& s : sides) {
      // Cutting adds only points between existing ones, so a side that held for all points
      // beforehand still holds after the other cuts.
      if (all & s.flag) continue;
      if (clip_polygon_plane(polygon, s.axis, s.value, s.keep_above) == 0) return 0;
    }
  }

  // Back to clip space.
  for (Vector& p : polygon) {
    if (p.x == 0) {
      p.y = p.z = 0;
    } else {
      double x = 1 / -p.x;
      p.y = -x * p.y;
      p.z = -x * p.z;
      p.x = x;
    }
  }
  return static_cast<int>(polygon.size());
}

// Walks the edges in order, keeping inside points and adding the crossing wherever an edge changes
// sides. A convex polygon grows by at most one point per cut: a square losing one corner gets
// five.
int clip_polygon_plane(std::vector<Vector>& polygon, int axis, double value, bool keep_above) {
  auto inside = [&](const Vector& p) {
    double c = coord(p, axis);
    return keep_above ? c > value : c < value;
  };
  std::vector<Vector> out;
  int n = static_cast<int>(polygon.size());
  out.reserve(static_cast<size_t>(n) + 1);
  // Starting from the last point makes the closing edge the first one handled.
  int prev = n - 1;
  for (int i = 0; i < n; ++i) {
    bool in = inside(polygon[i]);
    bool prev_in = inside(polygon[prev]);
    if (in) {
      if (!prev_in) out.push_back(clip_interpolate(polygon, i, prev, axis, value));
      out.push_back(polygon[i]);
    } else if (prev_in) {
      out.push_back(clip_interpolate(polygon, i, prev, axis, value));
    }
    prev = i;
  }
  polygon.swap(out);
  return static_cast<int>(polygon.size());
}

Vector clip_interpolate(const std::vector<Vector>& polygon, int i, int j, int axis, double value) {
  const Vector& a = polygon[j];
  const Vector& b = polygon[i];
  // Called only for an edge with one end strictly inside and the other not, so the
  // two coordinates differ.
  double t = (value - coord(a, axis)) / (coord(b, axis) - coord(a, axis));
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

double depth_min_max(const Vector* points, int count, double& max, double& min) {
  // With no points, max and min keep what the caller put there.
  if (count <= 0) return max;
  max = min = points[0].x;
  for (int i = 1; i < count; ++i) {
    if (points[i].x > max) max = points[i].x;
    if (points[i].x < min) min = points[i].x;
  }
  return max;
}

void print_points(const Vector* points, int count) {
  dos::print_msg(stdout, "----\n");
  for (int i = 0; i < count; ++i) vec_print("", points[i]);
}

}  // namespace motionconv
