// Feeds arbitrary bytes to the command-line expansion as a response file, beside a
// scratch folder's few files that wildcards on the command line expand to, and checks
// the limits of the result. Relative names in the input are taken from the folder the
// run was started in, as a user's would be.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/exit.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "toolkit/cmdline.h"

namespace {

std::string scratch(const std::string& name) { return fuzz_scratch::file("rsp", name); }

void make_scratch_files() {
  ::mkdir(scratch("sub").c_str(), 0755);
  for (const char* f : {"a.suf", "B.ATR", "c.agc", "d.col", "e.txt", "sub/f.frm", "sub/g.FSC"}) {
    if (FILE* fp = std::fopen(scratch(f).c_str(), "wb")) std::fclose(fp);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (make_scratch_files(), true);
  (void)ready;
  static std::string rsp_arg = "@" + scratch("input.rsp");
  static std::string pattern_arg = scratch("*.*"), sub_pattern_arg = scratch("sub/*.f??");
  FILE* fp = std::fopen(rsp_arg.c_str() + 1, "wb");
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

  // The response file, the scratch files by wildcards, and a plain name.
  char prog[] = "prog", tail[] = "tail.suf";
  char* args[] = {prog, rsp_arg.data(), pattern_arg.data(), sub_pattern_arg.data(), tail, nullptr};
  int argc = 5;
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
