// Model bounds, scale and the scale file.
//
// The board takes vertex coordinates as 16-bit words in units of 1/32768, so a model is
// scaled to fit: the automatic scale keeps every placed coordinate within -0.5..0.5. The
// scale file (SCALE.DAT) collects one line per converted model for the motion converter.
#pragma once
#include <cstdio>
#include <string>

#include "toolkit/objread.h"
#include "toolkit/vecmat.h"

namespace modelconv {

// Per coordinate, a takes b's value where b's is greater (smaller).
void vec_max_into(Vector& a, const Vector& b);
void vec_min_into(Vector& a, const Vector& b);

// The box of one placed object, in the placement's coordinates: the 8 corners of the
// object's own box transformed by the placement's matrix. An empty object reference
// gives false and leaves max and min alone.
bool placement_bbox(const toolkit::Placement& placement, Vector& max, Vector& min);

// The box over all placements of a list (those with an object); false when none has one.
bool parts_bbox(const toolkit::Placement* placements, Vector& max, Vector& min);

// The largest absolute value among the six coordinates of a box.
double max_abs(const Vector& max, const Vector& min);

// The automatic scale: floor(16384 / m) / 32768 for the largest absolute coordinate m.
// A box within -0.5..0.5 (m of 0.5 or less, also all zeros) gets 1.0, the largest scale
// the command line can give; a box so large that the quotient is below 1 gets 0.5 / m,
// so the scale is never zero, negative or infinite for a finite box.
double auto_scale(const Vector& max, const Vector& min);

// 1 when the given scale is not larger than the automatic scale of the box, else 0.
int check_scale(const Vector& max, const Vector& min, double scale);

// One scale-file line: name, scale, then min and max times the scale in the board's
// axis order (y, z, x).
std::string format_scale_line(const std::string& name, double scale, const Vector& max,
                              const Vector& min);

// Whether the file holds bytes and its last byte is no line feed. The file must be open
// for reading (a scale file is opened "a+b"); one that cannot be read counts as not.
bool ends_inside_a_line(FILE* file);

// Writes the line to an open file, starting it on a new line when the file ends inside
// one; false on a write error.
bool write_scale_line(FILE* file, const std::string& name, double scale, const Vector& max,
                      const Vector& min);

}  // namespace modelconv
