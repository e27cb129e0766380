// A whole tarvock run from the fuzz input: its options and file arguments, and the
// contents of in.suf, in.atr and in.frm in a scratch folder (fuzz_command_line.h), through
// the readers, the palette and the AGC or AGD writers. Ending the program (exit 1 or 20)
// is a defined outcome; any other code, a crash or a temporary output file left behind
// is a fault.
#include <cstdint>

#include "tests/fuzz/tarvock_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_command_line::quiet_output();
  fuzz_command_line::choose_temporaries(size);
  const std::string& dir = fuzz_scratch::folder("tarvock");
  const std::vector<std::string> args = fuzz_tarvock::run(data, size, dir);
  fuzz_command_line::empty_folder(dir, args, fuzz_tarvock::kOutputExts);
  return 0;
}
