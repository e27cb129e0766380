// The failure exits of the runs' output files: a message on the standard output, then
// exit code 1.
#pragma once
#include <string_view>

namespace modelconv {

[[noreturn]] void report_cannot_open(std::string_view name);
[[noreturn]] void report_cannot_write(std::string_view name);

}  // namespace modelconv
