// Feeds arbitrary bytes to the command-line expansion as a response file, in a scratch
// folder holding a few files for its wildcards, and checks the limits of the result.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/exit.h"
#include "toolkit/cmdline.h"

namespace {

void make_scratch_folder() {
  // Inside the current folder, which the fuzz run owns and removes.
  char tmpl[] = "kxfuzz-rsp-XXXXXX";
  if (!::mkdtemp(tmpl) || ::chdir(tmpl) != 0) std::abort();
  ::mkdir("sub", 0755);
  for (const char* f : {"a.suf", "B.ATR", "c.agc", "d.col", "e.txt", "sub/f.frm", "sub/g.FSC"}) {
    if (FILE* fp = std::fopen(f, "wb")) std::fclose(fp);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (make_scratch_folder(), true);
  (void)ready;
  FILE* fp = std::fopen("input.rsp", "wb");
  if (!fp) return 0;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  // The first byte picks a program's build: tarvock, pindrel or kelvane.
  struct Build {
    int32_t pool;
    int n_ext;
  };
  static const Build builds[] = {{toolkit::NAMES_POOL_TARVOCK, 4},
                                 {toolkit::NAMES_POOL_DEFAULT, toolkit::EXT_TABLE_SIZE},
                                 {toolkit::NAMES_POOL_KELVANE, 0}};
  const Build& b = builds[size ? data[0] % 3 : 0];
  toolkit::set_names_pool_size(b.pool);

  char prog[] = "prog", rsp[] = "@input.rsp", tail[] = "tail.suf";
  char* args[] = {prog, rsp, tail, nullptr};
  int argc = 3;
  char** argv = args;
  try {
    toolkit::expand_args(argc, argv, b.n_ext, b.n_ext ? toolkit::ext_table : nullptr);
  } catch (const dos::ToolExit&) {
    std::abort();  // the expansion never ends the program
  }
  if (argc < 1 || argc > toolkit::MAX_ARGS || argv[argc] != nullptr) std::abort();
  if (std::strcmp(argv[0], "prog") != 0) std::abort();
  size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) std::abort();
    size_t n = std::strlen(argv[i]);
    if (argv[i] != tail) total += n + 1;
  }
  if (total >= static_cast<size_t>(b.pool)) std::abort();
  return 0;
}
