// A whole tarvock run from the fuzz input: its options and file arguments, and the
// contents of in.suf, in.atr and in.frm in a scratch folder (fuzz_command_line.h), through
// the readers, the palette and the AGC or AGD writers. Ending the program (exit 1 or 20)
// is a defined outcome; any other code, a crash or a temporary output file left behind
// is a fault.
#include <cstdint>

#include "modelconv/tarvock.h"
#include "tests/fuzz/fuzz_command_line.h"
#include "toolkit/alloc.h"
#include "toolkit/framread.h"
#include "toolkit/objread.h"
#include "toolkit/scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_command_line::quiet_output();
  const std::string& dir = fuzz_scratch::folder("tarvock");
  static const char* const inputs[] = {"in.suf", "in.atr", "in.frm"};
  fuzz_command_line::Input in = fuzz_command_line::parse(data, size, dir, 3);
  for (size_t i = 0; i < 3; ++i) fuzz_command_line::write(dir + "/" + inputs[i], in.files[i]);

  fuzz_command_line::run(modelconv::tarvock_main, "tarvock", in.args);

  toolkit::frame_close();
  scan_close();
  toolkit::framread_reset();
  toolkit::objread_reset();
  toolkit::alloc_shutdown();
  fuzz_command_line::empty_folder(dir);
  return 0;
}
