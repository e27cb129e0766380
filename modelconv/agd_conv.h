// The AGD run (-agd): the palette of all attributes, then either the ACD file (no SUF
// file given) or every placed object as AGD triangle groups.
#pragma once
#include "modelconv/agc_conv.h"
#include "modelconv/agd_writer.h"
#include "modelconv/palette.h"
#include "modelconv/run_context.h"
#include "toolkit/objread.h"

namespace modelconv {

void conv_to_agd(const TarvockRun& run);

// Number of (attribute index, polygon kind) pairs of the object that have a polygon.
int agd_count_groups(const toolkit::SufObject& object);

int agd_placement(AgdWriter& w, const ColorTable& colors, const toolkit::Placement& placement,
                  const Matrix& scale_matrix, PolyScratch& scratch);
int agd_object(AgdWriter& w, const ColorTable& colors, const toolkit::SufObject& object,
               const Matrix& W, const Matrix& WIT, int keeps, PolyScratch& scratch);
// Converts one group and writes its record; 0 (nothing written) when it is empty.
int agd_group(AgdWriter& w, const ColorTable& colors, const toolkit::SufObject& object,
              const Matrix& W, const Matrix& WIT, int keeps, int attribute_index, int kind,
              PolyScratch& scratch);

}  // namespace modelconv
