// Feeds arbitrary bytes to the text token reader as a file and reads it to its end,
// by tokens and lines chosen from the data, into a small buffer: every copy stays
// inside the buffer and is terminated, and every read moves forward.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movieconv/text_scanner.h"

namespace {

void make_scratch_folder() {
  // Inside the current folder, which the fuzz run owns and removes.
  char tmpl[] = "kxfuzz-text-XXXXXX";
  if (!::mkdtemp(tmpl) || ::chdir(tmpl) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (make_scratch_folder(), true);
  (void)ready;
  FILE* fp = std::fopen("input.txt", "wb");
  if (!fp) return 0;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  movieconv::TextScanner s("input.txt");
  if (s.is_open() != (size > 0)) std::abort();
  constexpr size_t kOut = 12;
  char out[kOut + 4];
  size_t step = 0;
  int last_line = 0;
  while (s.fill()) {
    std::memset(out, 0x55, sizeof out);
    uint8_t choice = data[step++ % size];
    size_t n = (choice & 7) == 0 ? s.get_line(out, kOut) : s.get_token(out, kOut);
    if (n >= kOut || out[n] != '\0') std::abort();  // lines and quoted runs may hold NUL
    for (size_t i = kOut; i < sizeof out; ++i)
      if (out[i] != 0x55) std::abort();
    if (s.line_number() < last_line) std::abort();
    last_line = s.line_number();
    if (step > size + 1) std::abort();  // each read consumes at least one byte
  }
  return 0;
}
