// The frame's three scale values: sp (perspective factor), sz (depth zoom) and sf
// (frame units to board units). With automatic scaling they are chosen per frame from
// the nearest and farthest depth at which any placed object is visible.
#pragma once
#include "motionconv/object_table.h"
#include "toolkit/framread.h"

namespace motionconv {

inline constexpr double NEAR_PLANE_DEPTH = -1000;  // D
inline constexpr double DEPTH_RATIO = 15;
inline constexpr double DEPTH_SENTINEL = 3.4028234663852886e+38;

// Settings the command line makes.
struct ScaleOptions {
  bool automatic = true;
  double scale_frame = 0.001;
  double scale_pers = 1.0;
  double scale_zoom = 2.0;
  bool debug = false;  // trace lines on the standard output
};

struct FrameScales {
  double sp = 1.0;
  double sz = 2.0;
  double sf = 0.001;
};

FrameScales update_scales(const toolkit::FrameData& frame, const ScaleOptions& options,
                          const ObjectTable& table);

// Near and far over all placements; returns near. Without a visible object they keep
// the sentinel values (-DEPTH_SENTINEL and DEPTH_SENTINEL).
double frame_depth_range(const toolkit::FrameData& frame, const ObjectTable& table, double D,
                         double& near, double& far, bool debug);

// 1 and the object's depths when it is visible, else 0.
int object_depth_range(const toolkit::FrameData& frame, const toolkit::Placement& placement,
                       const ObjectTable& table, double D, double& near, double& far, bool debug);

// 1 / (1 / s rounded down to a multiple of 100, 250 above 1000, 500 above 2000); at least
// one step, so the result is never infinite.
double round_scale_frame(double s);

// The depth zoom for twice the view factor h and the depths near and far.
double compute_scale_zoom(double h, double near, double far);

}  // namespace motionconv
