/*
 * Runs a tool's entry and turns a thrown ToolExit into its return code.
 */
#include "platform/dos/exit.h"

#include <cstdio>

namespace dos {

int run_tool(const std::function<int()>& entry) {
  int code;
  try {
    code = entry();
  } catch (const ToolExit& e) {
    code = e.code;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return code;
}

}  // namespace dos
