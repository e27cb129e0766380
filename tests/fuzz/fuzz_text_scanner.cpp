// Feeds arbitrary bytes to the text token reader as a file and reads it to its end,
// by tokens and lines chosen from the data, into a small buffer: every copy stays
// inside the buffer and is terminated, and every read moves forward.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "movieconv/text_scanner.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz_scratch::file("text", "input.txt");
  FILE* fp = std::fopen(input.c_str(), "wb");
  if (!fp) return 0;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  movieconv::TextScanner s(input.c_str());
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
