/*
 * Merges the transformed boxes of placed objects into one box, derives the automatic scale from
 * its largest magnitude and appends the result to the scale file. The line is built in full before
 * it is written, so a missing line feed can still be put in front of it.
 */
#include "modelconv/scale.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace modelconv {

void vec_max_into(Vector& a, const Vector& b) {
  if (b.x > a.x) a.x = b.x;
  if (b.y > a.y) a.y = b.y;
  if (b.z > a.z) a.z = b.z;
}

void vec_min_into(Vector& a, const Vector& b) {
  if (b.x < a.x) a.x = b.x;
  if (b.y < a.y) a.y = b.y;
  if (b.z < a.z) a.z = b.z;
}

bool placement_bbox(const toolkit::Placement& placement, Vector& max, Vector& min) {
  const toolkit::SufObject* object = placement.object;
  if (!object) return false;
  Vector corners[8];
  // Bits 0, 1 and 2 of i choose max or min for x, y and z: i = 5 is max.x, min.y, max.z. All eight
  // corners are needed, since a rotation can make any of them the extreme one.
  for (int i = 0; i < 8; ++i) {
    corners[i].x = (i & 1) ? object->max.x : object->min.x;
    corners[i].y = (i & 2) ? object->max.y : object->min.y;
    corners[i].z = (i & 4) ? object->max.z : object->min.z;
  }
  mat_transform_points(corners, corners, placement.mat, 8, 1);
  max = corners[0];
  min = corners[0];
  for (const Vector& c : corners) {
    vec_max_into(max, c);
    vec_min_into(min, c);
  }
  return true;
}

bool parts_bbox(const toolkit::Placement* placements, Vector& max, Vector& min) {
  bool any = false;
  for (const toolkit::Placement* p = placements; p; p = p->next) {
    Vector pmax, pmin;
    if (!placement_bbox(*p, pmax, pmin)) continue;
    // The first box replaces whatever the caller passed in; merging into zeros would pull the
    // origin into the box.
    if (!any) {
      max = pmax;
      min = pmin;
      any = true;
    } else {
      vec_max_into(max, pmax);
      vec_min_into(min, pmin);
    }
  }
  return any;
}

double max_abs(const Vector& max, const Vector& min) {
  double m = std::fabs(max.x);
  for (double v : {max.y, max.z, min.x, min.y, min.z})
    if (std::fabs(v) > m) m = std::fabs(v);
  return m;
}

double auto_scale(const Vector& max, const Vector& min) {
  const double m = max_abs(max, min);
  // Negated so that a NaN m also gets 1.0.
  if (!(m > 0.5)) return 1.0;
  // Rounding down to whole 32768ths keeps m times the scale within 0.5: m = 100 gives t = 163 and
  // a product of about 0.497. With m = 20000, t is 0 and the next line applies.
  const double t = std::floor(16384.0 / m);
  if (t < 1.0) return 0.5 / m;
  return t / 32768.0;
}

int check_scale(const Vector& max, const Vector& min, double scale) {
  return scale <= auto_scale(max, min) ? 1 : 0;
}

std::string format_scale_line(const std::string& name, double scale, const Vector& max,
                              const Vector& min) {
  char numbers[256];
  std::snprintf(numbers, sizeof numbers, "  %g  %g %g %g %g %g %g\n", scale, min.y * scale,
                min.z * scale, min.x * scale, max.y * scale, max.z * scale, max.x * scale);
  return name + numbers;
}

bool ends_inside_a_line(FILE* file) {
  // Bytes still in the stream's buffer would be missing from the size that fstat reports.
  if (std::fflush(file) != 0) return false;
  const int fd = ::fileno(file);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) return false;
  char last = '\n';
  return ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

bool write_scale_line(FILE* file, const std::string& name, double scale, const Vector& max,
                      const Vector& min) {
  std::string line = format_scale_line(name, scale, max, min);
  // A file whose last line was written without its line feed (by an editor or another
  // tool) gets one first, so that the two lines stay apart.
  if (ends_inside_a_line(file)) line.insert(0, 1, '\n');
  return std::fwrite(line.data(), 1, line.size(), file) == line.size();
}

}  // namespace modelconv
