// The AGC run: the palette of all attributes, then either the COL file (no SUF file
// given) or every placed object as AGC triangle packets, with the scale line appended to
// the scale file.
#pragma once
#include <vector>

#include "modelconv/agc_writer.h"
#include "modelconv/palette.h"
#include "modelconv/run_context.h"
#include "toolkit/objread.h"
#include "toolkit/vecmat.h"

namespace modelconv {

// Scratch arrays shared by all polygons of a run: transformed points and normals.
struct PolyScratch {
  std::vector<Vector> points;
  std::vector<Vector> normals;
  bool debug = false;  // trace the transforms of every polygon on the standard output
};

// Transforms a polygon's points by W into scratch.points and, where it has vertex normals,
// those by WIT into scratch.normals (both grown to its point count); returns its face
// normal transformed by WIT and normalized.
Vector transform_poly(const toolkit::Poly& poly, const Matrix& W, const Matrix& WIT,
                      PolyScratch& scratch);

// The whole run; returns when it is complete.
void conv_to_agc(const TarvockRun& run);

// Triangles written for one placement, one object and one polygon.
int agc_conv_placement(AgcWriter& w, const ColorTable& colors,
                       const toolkit::Placement& placement, const Matrix& scale_matrix,
                       PolyScratch& scratch);
int agc_conv_object(AgcWriter& w, const ColorTable& colors, const toolkit::SufObject& object,
                    const Matrix& W, const Matrix& WIT, int keeps, PolyScratch& scratch);
int agc_conv_poly(AgcWriter& w, const toolkit::Poly& poly, const ColorTable& colors,
                  const Matrix& W, const Matrix& WIT, int keeps, PolyScratch& scratch);

}  // namespace modelconv
