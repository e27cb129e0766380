// What the AGC and AGD runs share: the palette build with its report, the geometric
// predicates, the placements and the scale of a run, and the fixed-point word conversion.
#pragma once
#include <cstdint>
#include <vector>

#include "modelconv/palette.h"
#include "modelconv/run_context.h"
#include "toolkit/atrread.h"
#include "toolkit/objread.h"
#include "toolkit/vecmat.h"

namespace modelconv {

// The palette settings a run's options give.
PaletteSettings palette_settings(const TarvockSettings& s);

// Builds the palette of all attributes in list order and reports the colours used. When
// an attribute found no room, reports the limit and ends the program with exit code 1.
int make_color_table(ColorTable& colors, const PaletteSettings& settings,
                     const toolkit::Atr* atr_list);

// 1 when the attribute's ambient colour is exactly 1.0 in all three components.
int is_unshaded(const toolkit::Atr* atr);

// 0 when the matrix mirrors (the triple product of its first three rows is negative).
int keeps_handedness(const Matrix& m);

// x x 32768 rounded half away from zero, limited to -32768..32767.
int16_t fix16(double x);

// W = placement x scale matrix, WIT = transpose of W's inverse (the identity when W has
// none), and whether W keeps handedness.
struct WorldTransform {
  Matrix W;
  Matrix WIT;
  int keeps = 1;
};
WorldTransform world_transform(const Matrix& placement, const Matrix& scale_matrix);

// The placements of a run: the first fram block's placements when a frame file was
// given (an unreadable block ends the program with exit code 1), otherwise the object
// read last with the identity matrix. Placements without an object are left out; a run
// with nothing to convert ends with a message and exit code 1.
class RunPlacements {
 public:
  explicit RunPlacements(const TarvockRun& run);
  const std::vector<const toolkit::Placement*>& list() const { return list_; }

 private:
  toolkit::Placement single_{};
  std::vector<const toolkit::Placement*> list_;
};

// The box of all placements and the scale in use: the given scale after its check, or
// the automatic one. A given scale that is too large, or a box without a finite extent,
// ends the program with a message and exit code 1.
struct RunScale {
  Vector max;
  Vector min;
  double scale;
};
RunScale run_scale(const TarvockSettings& settings, const RunPlacements& placements);

// Grows a scratch array to at least count entries; never shrinks.
void grow_scratch(std::vector<Vector>& scratch, int count);

}  // namespace modelconv
