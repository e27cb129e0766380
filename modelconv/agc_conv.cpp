/*
 * Splits polygons into triangle fans and streams them, in world space, through one AgcWriter.
 * conv_to_agc builds the colour table and the scale, then works down from each placement to its
 * object and the object's polygons, adding up the triangle counts on the way back. One PolyScratch
 * serves the whole run, so each polygon overwrites the transformed points of the one before.
 * Packets stay open between polygons and placements, so agc_open has to come before the first
 * conversion and agc_close after the last.
 */
#include "modelconv/agc_conv.h"

#include <cstdio>
#include <memory>

#include "modelconv/conv_common.h"
#include "modelconv/messages.h"
#include "modelconv/output_errors.h"
#include "modelconv/palette_files.h"
#include "modelconv/scale.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/textout.h"

namespace modelconv {
namespace {

// Ignores the result of fclose; the normal path ends in close_scale_file, which checks it.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using ScaleFile = std::unique_ptr<FILE, FileCloser>;

// Closes the scale file, reporting a write or close error.
void close_scale_file(ScaleFile& file, const std::string& name) {
  if (!file) return;
  bool ok = std::fflush(file.get()) == 0 && !std::ferror(file.get());
  // release() gives up ownership first, so the deleter cannot close the same file a second time.
  if (std::fclose(file.release()) != 0) ok = false;
  if (!ok) report_cannot_write(name);
}

// Needs the points transform_poly has just stored. The loops count by pointnum because the scratch
// array may still be longer from a bigger polygon.
void debug_trace(const toolkit::Poly& poly, const Matrix& W, const Matrix& WIT,
                 const std::vector<Vector>& points) {
  dos::print_msg(stdout, "world:\n");
  mat_print(W);
  dos::print_msg(stdout, "worldit:\n");
  mat_print(WIT);
  dos::print_msg(stdout, "poly->pointnum(m):%d\n", poly.pointnum);
  dos::print_msg(stdout, "poly->point:\n");
  for (int i = 0; i < poly.pointnum; ++i) vec_print("", poly.point[i]);
  dos::print_msg(stdout, "convbuf:\n");
  for (int i = 0; i < poly.pointnum; ++i) vec_print("", points[i]);
}

}  // namespace

Vector transform_poly(const toolkit::Poly& poly, const Matrix& W, const Matrix& WIT,
                      PolyScratch& scratch) {
  const int m = poly.pointnum;
  grow_scratch(scratch.points, m);
  grow_scratch(scratch.normals, m);
  mat_transform_points(scratch.points.data(), poly.point, W, m, 1);
  Vector F;
  // The last argument is 1 for positions and 0 for directions such as the plane normal and the
  // vertex normals.
  mat_transform_points(&F, &poly.plane, WIT, 1, 0);
  vec_normalize(F, F);
  if ((poly.kind & 1) && poly.normal)
    mat_transform_points(scratch.normals.data(), poly.normal, WIT, m, 0);
  return F;
}

// Writes a polygon of m points as m - 2 triangles around point 0. Fewer than three points, or no
// point array, ends the whole program with exit code 1.
int agc_conv_poly(AgcWriter& w, const toolkit::Poly& poly, const ColorTable& colors,
                  const Matrix& W, const Matrix& WIT, int keeps, PolyScratch& scratch) {
  const int m = poly.pointnum;
  if (m < 3 || !poly.point) dos::exit_program(1);
  const uint16_t c = color_index(colors, poly.atr);
  // The same test as in transform_poly: when it fails, scratch.normals was not filled for this
  // polygon and may hold an earlier one's normals.
  const bool has_normals = (poly.kind & 1) && poly.normal;

  const Vector F = transform_poly(poly, W, WIT, scratch);
  const Vector* P = scratch.points.data();
  const Vector* N = scratch.normals.data();
  if (scratch.debug) debug_trace(poly, W, WIT, scratch.points);

  uint16_t kind;
  int16_t limit;
  // An unshaded attribute wins over the polygon's kind bit, so such a polygon is written without
  // normals even if it has them.
  if (is_unshaded(poly.atr)) {
    kind = AGC_FLAT;
    limit = AGC_FLAT_LIMIT;
  } else if (poly.kind & 1) {
    kind = AGC_SMOOTH;
    limit = AGC_SMOOTH_LIMIT;
  } else {
    kind = AGC_FACET;
    limit = AGC_FACET_LIMIT;
  }
  agc_begin_packet(w, kind, limit);

  for (int t = 0; t <= m - 3; ++t) {
    int v[3] = {0, t + 1, t + 2};
    // With m = 5 the fan is (0,1,2), (0,2,3), (0,3,4). When keeps is 0 each triangle is reversed,
    // giving (2,1,0), (3,2,0), (4,3,0).
    if (!keeps) {
      v[0] = t + 2;
      v[2] = 0;
    }
    // Each case must put exactly 12, 21 or 13 words per triangle. The packet limits are one header
    // word plus whole triangles, so any other count would split a triangle between two packets.
    switch (kind) {
      case AGC_FLAT:
        for (int i : v) {
          agc_put_color(w, c);
          agc_put_vertex(w, P[i]);
        }
        break;
      case AGC_SMOOTH:
        for (int i : v) {
          agc_put_color(w, c);
          agc_put_vertex(w, P[i]);
          // A smooth polygon without a normal array repeats the face normal at every corner.
          agc_put_normal(w, has_normals ? N[i] : F);
        }
        break;
      default:
        agc_put_vertex(w, P[v[0]]);
        agc_put_vertex(w, P[v[1]]);
        agc_put_color(w, c);
        agc_put_vertex(w, P[v[2]]);
        agc_put_normal(w, F);
        break;
    }
  }
  return m - 2;
}

int agc_conv_object(AgcWriter& w, const ColorTable& colors, const toolkit::SufObject& object,
                    const Matrix& W, const Matrix& WIT, int keeps, PolyScratch& scratch) {
  // Polygons grouped by attribute, in the order of the object's attribute names.
  std::vector<std::vector<const toolkit::Poly*>> by_attribute(
      static_cast<size_t>(object.atrnum > 0 ? object.atrnum : 0));
  // Polygons whose attribute index is out of range are left out of both the file and the count;
  // the others keep their list order within an attribute.
  for (const toolkit::Poly* p = object.poly; p; p = p->next)
    if (p->atrindex >= 0 && p->atrindex < object.atrnum) by_attribute[p->atrindex].push_back(p);
  int triangles = 0;
  for (const auto& polys : by_attribute)
    for (const toolkit::Poly* p : polys)
      triangles += agc_conv_poly(w, *p, colors, W, WIT, keeps, scratch);
  return triangles;
}

int agc_conv_placement(AgcWriter& w, const ColorTable& colors,
                       const toolkit::Placement& placement, const Matrix& scale_matrix,
                       PolyScratch& scratch) {
  if (!placement.object) return 0;
  const WorldTransform t = world_transform(placement.mat, scale_matrix);
  return agc_conv_object(w, colors, *placement.object, t.W, t.WIT, t.keeps, scratch);
}

void conv_to_agc(const TarvockRun& run) {
  const TarvockSettings& s = run.settings;
  auto colors = std::make_unique<ColorTable>();
  make_color_table(*colors, palette_settings(s), run.inputs.atr_list);
  if (run.inputs.palette_only) write_col(*colors, s.palette_name);

  // The scale file is touched only when a line is appended: an existing one is opened
  // now (so a file that cannot take the line fails the run before the conversion), a
  // missing one is created with its first line, once the geometry is in place. It is
  // opened for reading too, to see whether its last line has its line feed.
  ScaleFile scale_file;
  const std::string& scale_name = s.scale_file_name;
  if (!scale_name.empty()) {
    if (dos::file_exists(scale_name)) {
      scale_file.reset(dos::open_existing(scale_name, "a+b"));
      if (!scale_file) report_cannot_open(scale_name);
    } else if (!dos::can_create(scale_name)) {
      report_cannot_open(scale_name);
    }
  }
  if (!run.inputs.palette_only) {
    RunPlacements placements(run);
    const RunScale scale = run_scale(s, placements);
    Matrix scale_matrix;
    // Vertices are later truncated to 16-bit integers, so the factor 32768 maps fractions of 1 to
    // that range: a scale of 0.01 gives 327.68, and a coordinate of 50 becomes 16384. The scale
    // line records the plain scale, without this factor.
    mat_scale_uniform(scale_matrix, scale.scale * 32768.0);

    AgcWriter writer;
    writer.debug = s.debug_mode;
    if (!agc_open(writer, s.geometry_name)) report_cannot_open(s.geometry_name);
    PolyScratch scratch;
    scratch.debug = s.debug_mode;
    int total = 0;
    for (const toolkit::Placement* p : placements.list()) {
      const int n = agc_conv_placement(writer, *colors, *p, scale_matrix, scratch);
      dos::print_msg(stdout, msg::PARTS_LINE, p->object->name, n);
      total += n;
    }
    dos::print_msg(stdout, msg::OBJ_LINE, run.inputs.object_name.c_str(), total);
    if (!agc_close(writer)) report_cannot_write(s.geometry_name);

    // The scale line only for a model whose geometry file is in place.
    if (!scale_name.empty()) {
      // Still empty here only if the file was missing at the first check; append mode creates it
      // now.
      if (!scale_file) scale_file.reset(dos::open_existing(scale_name, "a+b"));
      if (!scale_file) report_cannot_open(scale_name);
      if (!write_scale_line(scale_file.get(), run.inputs.object_name, scale.scale, scale.max,
                            scale.min))
        report_cannot_write(scale_name);
    }
  }
  // Does nothing if no scale file was opened.
  close_scale_file(scale_file, scale_name);
}

}  // namespace modelconv
