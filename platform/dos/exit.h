// Program exit. Library code ends a run by throwing ToolExit with the exit code; the
// program main catches it in run_tool(), so every open output is cleaned up by its
// destructor and tests can call the library and see the code.
#pragma once
#include <functional>

namespace dos {

struct ToolExit {
  int code;
};

[[noreturn]] inline void exit_program(int code) { throw ToolExit{code}; }

// Runs a tool's entry and returns its exit code; flushes the standard streams.
int run_tool(const std::function<int()>& entry);

}  // namespace dos
