// The timechart reader and walk on any bytes: the file is read, its pictures walked and
// its frames counted, with nothing read or written out of bounds and no endless walk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_scratch.h"
#include "movieconv/timechart.h"
#include "movieconv/walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string name = fuzz_scratch::file("tch", "chart");
  FILE* fp = std::fopen((name + ".TCH").c_str(), "wb");
  if (!fp) return 0;
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);
  if (!movieconv::load_timechart(name)) return 0;
  size_t pictures = 0;
  movieconv::for_each_frame([&](const std::string&, int16_t, int16_t) { return ++pictures < 100000; },
                            [](const std::string&, int16_t) {});
  movieconv::count_frames();
  movieconv::first_picture_name();
  return 0;
}
