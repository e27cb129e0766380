// The board folder's config reader on any bytes: a settings record or a line error
// that names a line of the input; `set`'s name lookup on every line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "standin/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  board::Settings s;
  board::LineError e;
  if (!board::parse_settings(text, &s, &e)) {
    if (e.line == 0 || e.why.empty() || e.text.size() > size) std::abort();
  }
  board::for_each_line(text, [](size_t, std::string_view line) {
    std::string why;
    (void)board::setting_name(line, &why);
    return true;
  });
  return 0;
}
