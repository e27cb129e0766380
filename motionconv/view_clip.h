// Clipping of object boxes against the camera's view pyramid.
//
// Clip space is the frame's camera space turned half a turn about its third axis: the
// eye is at the origin and looks along -x, so visible depths are negative. With
// k = 0.5 / v (v the view factor) the pyramid is x <= 0, |y| <= -x k, |z| <= -x k.
#pragma once
#include <vector>

#include "toolkit/vecmat.h"

namespace motionconv {

// Result of clip_check.
inline constexpr int CLIP_OUTSIDE = 0;  // all points outside one plane of the pyramid
inline constexpr int CLIP_PARTLY = 1;
inline constexpr int CLIP_INSIDE = 2;   // all points inside

// Classifies points against the pyramid; with debug, one line per point and the flags.
int clip_check(const Vector* points, int count, double v, bool debug);

// Divides the six box values (minimum x, y, z, maximum x, y, z) by s (each becomes 0
// when s is not positive) and fills the eight corners: corner i takes the maximum on
// axis j when bit j of i is set.
void box_corners(Vector corners[8], const double box[6], double s);

// 1 when the point lies inside the box spanned by the (transformed) corners 1, 2 and 4
// from corner 0, else 0 (also for a degenerate box).
int eye_in_box(const Vector corners[8], const Vector& eye);

// Clips the six faces of the box against the pyramid, cut at the near depth D, and
// appends what remains of each face to points. Returns the number of points.
int clip_box_faces(std::vector<Vector>& points, const Vector corners[8], double v, double D);

// Clips one polygon in place against the near plane x = D and the four side planes
// (in projected coordinates). Returns the new count (0: nothing left).
int clip_polygon_to_view(std::vector<Vector>& polygon, double v, double D);

// One clipping step against the plane where coordinate axis (0 x, 1 y, 2 z) equals
// value, keeping the part strictly above it (keep_above) or below it. Returns the count.
int clip_polygon_plane(std::vector<Vector>& polygon, int axis, double value, bool keep_above);

// The point where the edge from polygon[j] to polygon[i] meets the plane.
Vector clip_interpolate(const std::vector<Vector>& polygon, int i, int j, int axis, double value);

// The largest x of the points (returned and stored in max) and the smallest (in min).
double depth_min_max(const Vector* points, int count, double& max, double& min);

// Debug list: "----" and one vec_print line with an empty label per point.
void print_points(const Vector* points, int count);

}  // namespace motionconv
