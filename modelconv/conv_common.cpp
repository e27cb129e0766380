/*
 * Prepares what a conversion run needs before polygons are turned into output: the palette, the
 * list of placements and one scale for them all. RunPlacements settles what is converted, and
 * run_scale then walks that list to find the common box and the scale. world_transform combines
 * one placement with the scale matrix, for points and for normals. Input that cannot be converted
 * ends the program here with a message, so these functions have no error result to check.
 */
#include "modelconv/conv_common.h"

#include <cmath>

#include "modelconv/messages.h"
#include "modelconv/scale.h"
#include "platform/dos/exit.h"
#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"
#include "toolkit/framread.h"

namespace modelconv {

PaletteSettings palette_settings(const TarvockSettings& s) {
  PaletteSettings p;
  p.icm = s.ICM;
  p.cmin = s.cmin;
  p.cmax = s.cmax;
  p.imin = s.imin;
  p.imax = s.imax;
  p.amb = s.amb;
  p.dif = s.dif;
  p.spc = s.spc;
  return p;
}

int make_color_table(ColorTable& colors, const PaletteSettings& settings,
                     const toolkit::Atr* atr_list) {
  color_table_init(colors, settings);
  bool failed = false;
  // The loop goes on after a failure, because a later attribute can still repeat a placed name or
  // fit into a single unshaded cell. The count printed next covers what was placed.
  for (const toolkit::Atr* a = atr_list; a; a = a->next)
    if (!color_table_add(colors, a)) failed = true;
  dos::print_msg(stdout, msg::COLORS_USED, static_cast<int>(colors.used));
  if (failed) {
    // The limit the layout of these settings gives, not the palette's 512 entries.
    const PaletteCapacity room = palette_capacity(settings);
    dos::print_msg(stdout, msg::TOO_MANY_COLORS, room.cells);
    if (room.columns > 0) dos::print_msg(stdout, msg::SHADED_COLORS, room.column_cells, room.columns);
    dos::print_msg(stdout, msg::CHANGE_IC_MODE);
    dos::exit_program(1);
  }
  return 1;
}

int is_unshaded(const toolkit::Atr* atr) {
  if (!atr) return 0;
  return atr->amb.x == FIX_ONE && atr->amb.y == FIX_ONE && atr->amb.z == FIX_ONE ? 1 : 0;
}

int keeps_handedness(const Matrix& m) {
  const Vector r0{m[0][0], m[0][1], m[0][2]};
  const Vector r1{m[1][0], m[1][1], m[1][2]};
  const Vector r2{m[2][0], m[2][1], m[2][2]};
  Vector c;
  vec_cross(c, r0, r1);
  // A zero product, as from a flattened matrix, counts as keeping handedness.
  return vec_dot(c, r2) < 0 ? 0 : 1;
}

// 1.0 gives 32768 and is held at 32767, while -1.0 fits exactly as -32768.
int16_t fix16(double x) { return dos::sat16(dos::round_half_away_i64(x * 32768.0)); }

WorldTransform world_transform(const Matrix& placement, const Matrix& scale_matrix) {
  WorldTransform t;
  t.keeps = keeps_handedness(placement);
  mat_mul(t.W, placement, scale_matrix);
  Matrix inverse;
  mat_inverse(inverse, t.W);
  // Normals need the inverse transpose to stay perpendicular to their surfaces when a placement
  // scales its axes unevenly.
  mat_transpose(t.WIT, inverse);
  return t;
}

RunPlacements::RunPlacements(const TarvockRun& run) {
  if (run.inputs.frame_given) {
    toolkit::FrameData* frame = toolkit::read_frame(run.inputs.suf_list);
    if (!frame) {
      dos::print_msg(stdout, msg::BAD_FRAME_FILE);
      dos::exit_program(1);
    }
    for (const toolkit::Placement* p = frame->parts; p; p = p->next)
      if (p->object) list_.push_back(p);
  } else if (run.inputs.suf_list) {
    single_.object = run.inputs.suf_list;
    mat_identity(single_.mat);
    single_.next = nullptr;
    // The list points into this object itself, so the object must not be copied or moved while the
    // list is in use.
    list_.push_back(&single_);
  }
  if (list_.empty()) {
    dos::print_msg(stdout, msg::NO_PLACEMENT);
    dos::exit_program(1);
  }
}

RunScale run_scale(const TarvockSettings& settings, const RunPlacements& placements) {
  RunScale r{};
  bool first = true;
  for (const toolkit::Placement* p : placements.list()) {
    Vector pmax, pmin;
    if (!placement_bbox(*p, pmax, pmin)) continue;
    // The first box seeds the result; starting from zeros would stretch a model lying at x 2..3 to
    // 0..3.
    if (first) {
      r.max = pmax;
      r.min = pmin;
      first = false;
    } else {
      vec_max_into(r.max, pmax);
      vec_min_into(r.min, pmin);
    }
  }
  bool finite = true;
  for (double v : {r.max.x, r.max.y, r.max.z, r.min.x, r.min.y, r.min.z})
    if (!std::isfinite(v)) finite = false;
  if (!finite) {
    dos::print_msg(stdout, msg::MODEL_TOO_LARGE);
    dos::exit_program(1);
  }
  if (settings.given_scale != 0) {
    if (!check_scale(r.max, r.min, settings.given_scale)) {
      dos::print_msg(stdout, msg::SCALE_TOO_LARGE);
      dos::exit_program(1);
    }
    r.scale = settings.given_scale;
  } else {
    r.scale = auto_scale(r.max, r.min);
  }
  return r;
}

void grow_scratch(std::vector<Vector>& scratch, int count) {
  // A zero or negative count does nothing. The sign is tested before the cast, which would turn -1
  // into a huge size.
  if (count > 0 && scratch.size() < static_cast<size_t>(count)) scratch.resize(count);
}

}  // namespace modelconv
