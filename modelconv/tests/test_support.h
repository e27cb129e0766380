// Small builders for the converter tests: attributes, polygons and objects made by hand,
// and a scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/e2e/e2e_support.h"
#include "toolkit/atrread.h"
#include "toolkit/objread.h"
#include "toolkit/vecmat.h"

namespace modelconv::testing {

inline FixVector grey(int32_t v) { return FixVector{v, v, v}; }

// Zeroes the whole attribute first, so fields not passed in are 0. A test that names only a colour
// gets black amb and dif.
inline toolkit::Atr make_atr(const char* name, FixVector col, FixVector amb = grey(0),
                             FixVector dif = grey(0)) {
  toolkit::Atr a{};
  // At most one character less than the array is copied into zeroed storage, so a long name is cut
  // but still ends in 0.
  std::strncpy(a.name, name, sizeof a.name - 1);
  a.col = col;
  a.amb = amb;
  a.dif = dif;
  return a;
}

inline Matrix identity() {
  Matrix m;
  mat_identity(m);
  return m;
}

// Objects and polygons whose storage lives as long as the builder.
class SceneBuilder {
 public:
  // The returned reference stays valid while the builder lives, and the object starts with no
  // polygons. Names longer than the table entry are cut.
  toolkit::SufObject& object(const char* name, std::vector<std::string> atr_names) {
    toolkit::SufObject& o = objects_.emplace_back();
    o = toolkit::SufObject{};
    std::strncpy(o.name, name, sizeof o.name - 1);
    // The vector gets its final size here and is not resized later, which keeps the pointer stored
    // in atrname valid.
    auto& names = names_.emplace_back(atr_names.size());
    for (size_t i = 0; i < atr_names.size(); ++i)
      std::strncpy(names[i].n, atr_names[i].c_str(), toolkit::SUF_NAME_SIZE - 1);
    o.atrnum = static_cast<int16_t>(atr_names.size());
    // Name holds nothing but the character array, so consecutive elements have the layout of the
    // name table that atrname points to.
    o.atrname = reinterpret_cast<char(*)[toolkit::SUF_NAME_SIZE]>(names.data());
    return o;
  }

  // Adds a polygon in front of the object's list (as the reader does). Normals are
  // given for kinds with bit 0 set.
  toolkit::Poly& poly(toolkit::SufObject& o, int16_t kind, toolkit::Atr* atr, int16_t atrindex,
                      std::vector<Vector> points, std::vector<Vector> normals = {}) {
    toolkit::Poly& p = polys_.emplace_back();
    p = toolkit::Poly{};
    p.kind = kind;
    p.atr = atr;
    p.atrindex = atrindex;
    p.pointnum = static_cast<int16_t>(points.size());
    // The vector is moved into the deque before its address is taken, so p.point refers to the
    // stored copy and not to the parameter.
    auto& pts = vectors_.emplace_back(std::move(points));
    p.point = pts.data();
    if (kind & 1) {
      auto& nrm = vectors_.emplace_back(std::move(normals));
      p.normal = nrm.data();
    }
    poly_plane(&p);
    p.next = o.poly;
    o.poly = &p;
    ++o.polynum;
    // The first vertex of the first polygon seeds both bounds. Without this the zeros of the new
    // object would count as a vertex: x values 5 and 9 would give a minimum of 0 instead of 5.
    bool first = o.polynum == 1;
    for (int i = 0; i < p.pointnum; ++i) {
      const Vector& v = p.point[i];
      if (first && i == 0) {
        o.max = v;
        o.min = v;
      }
      o.max = Vector{std::max(o.max.x, v.x), std::max(o.max.y, v.y), std::max(o.max.z, v.z)};
      o.min = Vector{std::min(o.min.x, v.x), std::min(o.min.y, v.y), std::min(o.min.z, v.z)};
    }
    return p;
  }

 private:
  struct Name {
    char n[toolkit::SUF_NAME_SIZE];
  };
  // Deques are used because adding at the end leaves references to existing elements valid; a
  // vector could move them and break the next, point and atrname pointers.
  std::deque<toolkit::SufObject> objects_;
  std::deque<std::vector<Name>> names_;
  std::deque<toolkit::Poly> polys_;
  std::deque<std::vector<Vector>> vectors_;
};

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Low byte first: bytes 34 12 (hex) give 0x1234. Reading past the end throws through at(), so a
// short file fails the test instead of reading stray memory.
inline uint16_t u16_at(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
inline uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
  return u16_at(b, at) | (static_cast<uint32_t>(u16_at(b, at + 2)) << 16);
}
// Copies the bit pattern rather than converting the number, so the float is exactly what the file
// holds.
inline float float_at(const std::vector<uint8_t>& b, size_t at) {
  uint32_t bits = u32_at(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A fresh temporary folder per test, removed after it.
using TempDir = e2e::Scratch;

}  // namespace modelconv::testing
