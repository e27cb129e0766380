// One fram block (FrameData) to one Afm8 frame record: background orientation, window
// and camera words, the first light and one entry per placed object, in the board's
// fixed-point forms and axis order.
#pragma once
#include "motionconv/afm_file.h"
#include "motionconv/auto_scale.h"
#include "motionconv/object_table.h"
#include "toolkit/framread.h"

namespace motionconv {

inline constexpr double RAD_TO_DEG = 57.29577951308238;

// The light a frame is converted with. The reader keeps its first light entry from
// frame to frame (and leaves unset fields of a light kind as they were); this record
// follows the frames of one conversion pass in the same way, so a frame without a light
// takes the light of the frame before it in the same pass, never one left over from
// another pass over the file.
struct PassLight {
  FixVector col = {0, 0, 0};
  Vector dir = {0, 0, 0};
  // Takes what the frame's first light sets.
  void update(const toolkit::FrameData& frame);
};

// True when the view factor makes a camera: not 0, not infinite, a number.
bool view_factor_usable(double v);
// True when the frame's eye makes a camera: a usable view factor and, for an eye given
// as an angle, an angle between 0 and 180 degrees (both excluded); any other angle gives
// a camera that is flat, without zoom or mirrored.
bool camera_usable(const toolkit::FrameData& frame);

// Fills the record for one frame and returns its size field. Placements beyond
// AFM_MAX_OBJECTS are left out with a warning (frame_index names the frame).
uint32_t convert_frame(Afm8& record, const toolkit::FrameData& frame, const ScaleOptions& options,
                       const ObjectTable& table, const PassLight& light, int frame_index = 0);

void set_background_angles(Afm8& record, const toolkit::FrameData& frame);
void set_camera(Afm8& record, const FrameScales& scales, const toolkit::FrameData& frame);
void set_light(Afm8& record, const toolkit::FrameData& frame, const PassLight& light);
void set_objects(Afm8& record, const toolkit::FrameData& frame, const FrameScales& scales,
                 const ObjectTable& table, int frame_index);

// The largest of the three components, each divided by 32768.
double light_strength(const FixVector& colour);

// B x M x A: takes points in AGC axis order (y, z, x) to the board's camera axes when M
// takes model axes to frame camera axes. dst may be src.
void to_board_axes(Matrix& dst, const Matrix& src);
// d x A on the 3 x 3 part: (x, y, z) becomes (-y, z, -x). dst may be src.
void dir_to_board_axes(Vector& dst, const Vector& src);

}  // namespace motionconv
