// The failure exits of the runs' output files: a message on the standard output, then
// exit code 1.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace modelconv {

[[noreturn]] void report_cannot_open(std::string_view name);
[[noreturn]] void report_cannot_write(std::string_view name);

// An output of a run; an appended one (the scale file) is written where an append
// to its name opens it: an existing file is found without regard to case.
struct RunOutput {
  std::string name;
  bool appended = false;
};

// Refuses, before the run reads or writes anything, an output that exists and is no
// regular file, and an output that is one of the run's inputs.
void refuse_unusable_outputs(const std::vector<RunOutput>& outputs, const std::vector<std::string>& inputs);

}  // namespace modelconv
