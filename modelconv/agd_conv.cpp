/*
 * Turns the placed objects of a run into AGD triangle groups. conv_to_agd builds the palette,
 * counts the non-empty groups to size the directory, then sends each placement through
 * agd_placement and agd_object to write_group, which splits polygons into triangle fans and writes
 * a group's sections before its directory record. The count has to come first because the
 * directory lies ahead of the sections in the file, so counting and collecting must accept exactly
 * the same polygons. Sizes and boxes still unknown at that point are filled in by
 * agd_finish_header.
 */
#include "modelconv/agd_conv.h"

#include <memory>
#include <vector>

#include "modelconv/conv_common.h"
#include "modelconv/messages.h"
#include "modelconv/output_errors.h"
#include "modelconv/palette_files.h"
#include "platform/dos/bytes.h"
#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

namespace modelconv {
namespace {

constexpr double FLOAT_LARGEST = 3.4028234663852886e+38;
// Slots are numbered attribute * KIND_COUNT + kind, so a kind outside 0..3 would land in another
// attribute's slot.
constexpr int KIND_COUNT = 4;  // PRIM_POLY .. PRIM_UVSHADE

// Axis order of the file: (1, 2, 3) becomes (2, 3, 1). It is applied after the matrices, which
// work in x, y, z.
Vector yzx(const Vector& v) { return Vector{v.y, v.z, v.x}; }

// Polygons with fewer than three points are refused because write_group casts pointnum - 2 to
// unsigned: one point would count as 4294967295 triangles.
bool in_group(const toolkit::Poly& p, int attribute_index, int kind) {
  return p.atrindex == attribute_index && p.kind == kind && p.kind >= 0 && p.kind < KIND_COUNT &&
         p.pointnum >= 3 && p.point;
}

// Vertex i of triangle t of a fan, in the order the handedness asks for.
int fan_vertex(int t, int i, int keeps) {
  // Triangle 1 uses points 0, 2, 3. With keeps 0 it becomes 3, 2, 0, which undoes the reversed
  // winding a mirroring matrix causes.
  const int v[3] = {0, t + 1, t + 2};
  return keeps ? v[i] : v[2 - i];
}

}  // namespace

int agd_count_groups(const toolkit::SufObject& object) {
  // A negative atrnum gives an empty table; the index test in the loop then rejects every polygon
  // before seen is touched.
  std::vector<bool> seen(static_cast<size_t>(object.atrnum > 0 ? object.atrnum : 0) * KIND_COUNT);
  int groups = 0;
  for (const toolkit::Poly* p = object.poly; p; p = p->next) {
    // The same test as in agd_object. If the two differed, the directory would have more or fewer
    // slots than records.
    if (p->atrindex < 0 || p->atrindex >= object.atrnum || !in_group(*p, p->atrindex, p->kind))
      continue;
    // Attribute 2 with kind 3 gives slot 2 * 4 + 3 = 11.
    const size_t g = static_cast<size_t>(p->atrindex) * KIND_COUNT + p->kind;
    if (!seen[g]) {
      seen[g] = true;
      ++groups;
    }
  }
  return groups;
}

namespace {

// Writes the sections and the record of one non-empty group; returns its triangles.
int write_group(AgdWriter& w, const ColorTable& colors,
                const std::vector<const toolkit::Poly*>& polys, const Matrix& W,
                const Matrix& WIT, int keeps, int kind, PolyScratch& scratch) {
  // A fan over m points has m - 2 triangles, so a quad and a pentagon together give 2 + 3 = 5.
  uint32_t t = 0;
  for (const toolkit::Poly* p : polys) t += static_cast<uint32_t>(p->pointnum - 2);
  // Must stay ahead of polys.front(), which needs a non-empty list.
  if (t == 0) return 0;
  const bool unshaded = is_unshaded(polys.front()->atr);
  AgdDirRecord record;
  record.triangles = t;

  // Vertices, and the group's box over its transformed points.
  record.vertex_offset = agd_offset(w);
  // The box starts inside out, so the first point within float range replaces both corners.
  Vector max{-FLOAT_LARGEST, -FLOAT_LARGEST, -FLOAT_LARGEST};
  Vector min{FLOAT_LARGEST, FLOAT_LARGEST, FLOAT_LARGEST};
  uint32_t length = 0;
  for (const toolkit::Poly* p : polys) {
    const int m = p->pointnum;
    grow_scratch(scratch.points, m);
    // Fetched after grow_scratch, because a resize may move the array.
    Vector* P = scratch.points.data();
    mat_transform_points(P, p->point, W, m, 1);
    for (int i = 0; i < m; ++i) {
      const Vector v = yzx(P[i]);
      if (v.x > max.x) max.x = v.x;
      if (v.y > max.y) max.y = v.y;
      if (v.z > max.z) max.z = v.z;
      if (v.x < min.x) min.x = v.x;
      if (v.y < min.y) min.y = v.y;
      if (v.z < min.z) min.z = v.z;
    }
    // The last fan triangle starts at m - 3: a pentagon runs through 0, 1 and 2.
    for (int tri = 0; tri <= m - 3; ++tri)
      for (int i = 0; i < 3; ++i) agd_put_vector(w, yzx(P[fan_vertex(tri, i, keeps)]));
    // Three vertices of 12 bytes make 36 bytes per triangle; a quad adds 72.
    length += static_cast<uint32_t>(36 * (m - 2));
  }
  agd_pad8(w, length);
  record.max = max;
  record.min = min;

  // Odd kinds carry vertex normals. When the section is left out, its offset keeps the 0 that
  // marks it absent.
  if ((kind & 1) && !unshaded) {
    record.vertex_normal_offset = agd_offset(w);
    length = 0;
    for (const toolkit::Poly* p : polys) {
      const int m = p->pointnum;
      grow_scratch(scratch.normals, m);
      Vector* N = scratch.normals.data();
      // A polygon without normals gets zero vectors, so the section still holds one normal for
      // each vertex written above.
      if (p->normal)
        mat_transform_points(N, p->normal, WIT, m, 0);
      else
        for (int i = 0; i < m; ++i) N[i] = Vector{0, 0, 0};
      for (int tri = 0; tri <= m - 3; ++tri)
        for (int i = 0; i < 3; ++i) {
          Vector n;
          // WIT contains the inverse scale, so the length has to be restored after the
          // transformation. The same fan order as above pairs each normal with its vertex.
          vec_normalize(n, N[fan_vertex(tri, i, keeps)]);
          agd_put_vector(w, yzx(n));
        }
      length += static_cast<uint32_t>(36 * (m - 2));
    }
    agd_pad8(w, length);
  }

  // The polygon's normal is repeated for each triangle of its fan: a quad writes it twice, 24
  // bytes.
  if (!unshaded) {
    record.face_normal_offset = agd_offset(w);
    length = 0;
    for (const toolkit::Poly* p : polys) {
      Vector f;
      mat_transform_points(&f, &p->plane, WIT, 1, 0);
      vec_normalize(f, f);
      for (int tri = 0; tri < p->pointnum - 2; ++tri) agd_put_vector(w, yzx(f));
      length += static_cast<uint32_t>(12 * (p->pointnum - 2));
    }
    agd_pad8(w, length);
  }

  // The colour takes 2 bytes and 6 of padding. One entry serves the group, since its polygons
  // share an attribute index.
  record.color_offset = agd_offset(w);
  agd_put_u16(w, color_index(colors, polys.front()->atr));
  agd_pad8(w, 2);

  // Comes last because the offsets are known only once the sections are out; the order of these
  // calls is the order of the directory.
  agd_put_record(w, record);
  return static_cast<int>(t);
}

}  // namespace

int agd_group(AgdWriter& w, const ColorTable& colors, const toolkit::SufObject& object,
              const Matrix& W, const Matrix& WIT, int keeps, int attribute_index, int kind,
              PolyScratch& scratch) {
  // Scans the whole list for a single group; agd_object instead sorts all polygons in one pass.
  std::vector<const toolkit::Poly*> polys;
  for (const toolkit::Poly* p = object.poly; p; p = p->next)
    if (in_group(*p, attribute_index, kind)) polys.push_back(p);
  return write_group(w, colors, polys, W, WIT, keeps, kind, scratch);
}

int agd_object(AgdWriter& w, const ColorTable& colors, const toolkit::SufObject& object,
               const Matrix& W, const Matrix& WIT, int keeps, PolyScratch& scratch) {
  // The polygons of each (attribute, kind) group, in list order.
  std::vector<std::vector<const toolkit::Poly*>> groups(
      static_cast<size_t>(object.atrnum > 0 ? object.atrnum : 0) * KIND_COUNT);
  for (const toolkit::Poly* p = object.poly; p; p = p->next)
    if (p->atrindex >= 0 && p->atrindex < object.atrnum && in_group(*p, p->atrindex, p->kind))
      groups[static_cast<size_t>(p->atrindex) * KIND_COUNT + p->kind].push_back(p);
  int triangles = 0;
  // Groups go out by ascending attribute, then kind: slot 5 is attribute 1, kind 1. Empty ones
  // return 0 without a record, in step with agd_count_groups.
  for (size_t g = 0; g < groups.size(); ++g)
    triangles += write_group(w, colors, groups[g], W, WIT, keeps, static_cast<int>(g % KIND_COUNT),
                             scratch);
  return triangles;
}

int agd_placement(AgdWriter& w, const ColorTable& colors, const toolkit::Placement& placement,
                  const Matrix& scale_matrix, PolyScratch& scratch) {
  if (!placement.object) return 0;
  const WorldTransform t = world_transform(placement.mat, scale_matrix);
  return agd_object(w, colors, *placement.object, t.W, t.WIT, t.keeps, scratch);
}

void conv_to_agd(const TarvockRun& run) {
  const TarvockSettings& s = run.settings;
  auto colors = std::make_unique<ColorTable>();
  make_color_table(*colors, palette_settings(s), run.inputs.atr_list);
  // Leaves before RunPlacements is built, which would end the program for want of an object.
  if (run.inputs.palette_only) {
    write_acd(*colors, s.palette_name);
    return;
  }
  RunPlacements placements(run);

  AgdWriter writer;
  if (!agd_open(writer, s.geometry_name)) report_cannot_open(s.geometry_name);
  long records = 0;
  // p->object needs no test, since RunPlacements lists only placements that have one.
  for (const toolkit::Placement* p : placements.list()) records += agd_count_groups(*p->object);
  // The record count is a 16-bit field; without this test 65536 groups would be cast to 0.
  if (records > 0xFFFF) {
    dos::print_msg(stdout, msg::TOO_MANY_GROUPS);
    dos::exit_program(1);
  }
  agd_write_header(writer, run.inputs.object_name, static_cast<uint16_t>(records));

  const RunScale scale = run_scale(s, placements);
  Matrix scale_matrix;
  mat_scale_uniform(scale_matrix, scale.scale);
  PolyScratch scratch;
  int total = 0;
  for (const toolkit::Placement* p : placements.list()) {
    const int n = agd_placement(writer, *colors, *p, scale_matrix, scratch);
    dos::print_msg(stdout, msg::PARTS_LINE, p->object->name, n);
    total += n;
  }
  dos::print_msg(stdout, msg::OBJ_LINE, run.inputs.object_name.c_str(), total);

  // run_scale returns the box unscaled and in x, y, z, so it is reordered and multiplied here to
  // match the scaled vertices.
  Vector box_max, box_min;
  vec_scale(box_max, yzx(scale.max), scale.scale);
  vec_scale(box_min, yzx(scale.min), scale.scale);
  agd_finish_header(writer, Vector{scale.scale, scale.scale, scale.scale}, box_max, box_min);
  if (!agd_close(writer)) report_cannot_write(s.geometry_name);
}

}  // namespace modelconv
