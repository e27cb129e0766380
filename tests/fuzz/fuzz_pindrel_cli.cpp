// A whole pindrel run from the fuzz input: its options, frame and AGC arguments, and the
// contents of in.frm and SCALE.DAT in a scratch folder (fuzz_command_line.h). Ending the
// program (exit 1 or 20) is a defined outcome; any other code, a crash or a temporary
// output file left behind is a fault.
#include <cstdint>

#include "motionconv/pindrel.h"
#include "tests/fuzz/fuzz_command_line.h"
#include "toolkit/alloc.h"
#include "toolkit/framread.h"
#include "toolkit/scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_command_line::quiet_output();
  fuzz_command_line::choose_temporaries(size);
  const std::string& dir = fuzz_scratch::folder("pindrel-cli");
  fuzz_command_line::Input in = fuzz_command_line::parse(data, size, dir, 2);
  fuzz_command_line::write(dir + "/in.frm", in.files[0]);
  fuzz_command_line::write(dir + "/SCALE.DAT", in.files[1]);
  // The scale file by default is the folder's; a -z of the input comes later and wins.
  in.args.insert(in.args.begin(), "-z" + dir + "/SCALE.DAT");

  motionconv::pindrel_state() = motionconv::PindrelState{};
  fuzz_command_line::run(motionconv::pindrel_main, "pindrel", in.args);

  toolkit::frame_close();
  scan_close();
  toolkit::framread_reset();
  toolkit::alloc_shutdown();
  fuzz_command_line::empty_folder(dir, in.args, {".AFM"});
  return 0;
}
