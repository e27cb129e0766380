// One whole tarvock run from a fuzz input (fuzz_command_line.h): its options and file
// arguments, and the contents of in.suf, in.atr and in.frm in the scratch folder; the
// readers' state is reset afterwards. Shared by the fuzz target and the harness's test.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "modelconv/tarvock.h"
#include "tests/fuzz/fuzz_command_line.h"
#include "toolkit/alloc.h"
#include "toolkit/framread.h"
#include "toolkit/objread.h"
#include "toolkit/scanner.h"

namespace fuzz_tarvock {

// The extensions tarvock gives its output names.
inline constexpr std::initializer_list<const char*> kOutputExts = {".AGC", ".COL", ".AGD", ".ACD"};

// Runs tarvock over the input in the folder; the arguments it was given.
inline std::vector<std::string> run(const uint8_t* data, size_t size, const std::string& dir) {
  static const char* const inputs[] = {"in.suf", "in.atr", "in.frm"};
  fuzz_command_line::Input in = fuzz_command_line::parse(data, size, dir, 3);
  for (size_t i = 0; i < 3; ++i) fuzz_command_line::write(dir + "/" + inputs[i], in.files[i]);

  fuzz_command_line::run(modelconv::tarvock_main, "tarvock", in.args);

  toolkit::frame_close();
  scan_close();
  toolkit::framread_reset();
  toolkit::objread_reset();
  toolkit::alloc_shutdown();
  return in.args;
}

}  // namespace fuzz_tarvock
