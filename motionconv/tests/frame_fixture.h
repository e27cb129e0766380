// Builds FrameData records by hand for the conversion tests: a camera, a view factor
// and placements of name-only objects.
#pragma once
#include <deque>
#include <string>

#include <cstring>

#include "toolkit/framread.h"
#include "toolkit/vecmat.h"

namespace motionconv::testing {

class FrameBuilder {
 public:
  FrameBuilder() {
    std::memset(&frame_, 0, sizeof frame_);
    mat_identity(frame_.camera);
    frame_.view = 1.0;
  }
  FrameBuilder& view(double v) {
    frame_.view = v;
    return *this;
  }
  FrameBuilder& eye_at(double x, double y, double z) {
    frame_.camera[3][0] = x;
    frame_.camera[3][1] = y;
    frame_.camera[3][2] = z;
    return *this;
  }
  FrameBuilder& camera(const Matrix& m) {
    frame_.camera = m;
    return *this;
  }
  // Places the object at the given matrix; the newest placement comes first, as the
  // reader builds the list.
  FrameBuilder& place(const std::string& name, const Matrix& m) {
    toolkit::SufObject& o = objects_.emplace_back();
    std::memset(&o, 0, sizeof o);
    std::strncpy(o.name, name.c_str(), sizeof o.name - 1);
    toolkit::Placement& p = placements_.emplace_back();
    p.object = &o;
    p.mat = m;
    p.next = frame_.parts;
    frame_.parts = &p;
    return *this;
  }
  FrameBuilder& place_at(const std::string& name, double x, double y, double z) {
    Matrix m;
    mat_translate(m, Vector{x, y, z});
    return place(name, m);
  }
  FrameBuilder& light(int16_t kind, FixVector col, Vector dir) {
    toolkit::Light& l = frame_.light[frame_.lightnum++];
    l.kind = kind;
    l.col = col;
    l.dir = dir;
    return *this;
  }
  const toolkit::FrameData& frame() const { return frame_; }

 private:
  toolkit::FrameData frame_;
  std::deque<toolkit::SufObject> objects_;
  std::deque<toolkit::Placement> placements_;
};

}  // namespace motionconv::testing
