// The whole-run fuzz harness over tarvock (tests/fuzz/fuzz_command_line.h): its leftover
// check sees only what the program itself left, so that a sound run never counts as a
// fault, whatever the command line names its outputs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/fuzz/tarvock_run.h"

namespace {

constexpr auto kOutputExts = fuzz_tarvock::kOutputExts;

std::vector<std::string> run_tarvock(const std::string& dir, const std::string& fuzz_input) {
  return fuzz_tarvock::run(reinterpret_cast<const uint8_t*>(fuzz_input.data()), fuzz_input.size(), dir);
}

const std::string kModel = std::string("in.suf\nin.atr\n") + '\0' +
                           "obj suf in { atr a prim poly ( 0 0 0 1 0 0 0 1 0 ) }\n" + '\0' +
                           "atr a { col ( 1 ) }\n";

TEST(CommandLineHarness, OutputsNamedLikeATemporaryAreNoLeftovers) {
  const std::string& dir = fuzz_scratch::folder("harness");
  for (const char* options : {"-z.kx3d-out-scalen.frm\n", "-o.kx3d-out-geom.x\n", "-O.kx3d-out-a.b\n-z\n"}) {
    SCOPED_TRACE(options);
    const std::vector<std::string> args = run_tarvock(dir, options + kModel);
    std::set<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(dir)) written.insert(e.path().filename());
    EXPECT_GT(written.size(), 3u) << "the run wrote its outputs";
    EXPECT_TRUE(fuzz_command_line::leftovers(dir, args, kOutputExts).empty());
    fuzz_command_line::empty_folder(dir, args, kOutputExts);
  }
}

TEST(CommandLineHarness, ATemporaryThatTheProgramLeftIsALeftover) {
  const std::string& dir = fuzz_scratch::folder("harness");
  const std::vector<std::string> args = run_tarvock(dir, "-z.kx3d-out-scalen.frm\n" + kModel);
  std::ofstream(dir + "/.kx3d-out-Ab12Cd") << "partial";
  EXPECT_EQ(fuzz_command_line::leftovers(dir, args, kOutputExts), std::vector<std::string>{".kx3d-out-Ab12Cd"});
  std::filesystem::remove(dir + "/.kx3d-out-Ab12Cd");
  fuzz_command_line::empty_folder(dir, args, kOutputExts);
}

}  // namespace
