// The failure exits of the runs' output files: a message on the standard output, then
// exit code 1.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace modelconv {

[[noreturn]] void report_cannot_open(std::string_view name);
[[noreturn]] void report_cannot_write(std::string_view name);

// Refuses, before the run reads or writes anything, an output that exists and is no
// regular file, and an output that is one of the run's inputs.
void refuse_unusable_outputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

}  // namespace modelconv
