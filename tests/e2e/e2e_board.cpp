// kx3d-board run for real: a folder made, set up, inspected; the images beside it.
// The host tools on a board folder that cannot be trusted.
#include <unistd.h>

#include "board_fixture.h"
#include "e2e_support.h"

namespace {

class Board : public e2e::Scratch {};
class Untrusted : public e2e::BoardTest {};
using e2e::RunResult;

TEST_F(Board, InitSetDumpAndLogOnARealFolder) {
  auto r = e2e::run(dir, "kx3d-board", {"init", "b/board"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The size is exact: 16 * 1024 * 1024 is 16,777,216 bytes, and one byte more or less fails.
  EXPECT_EQ(e2e::read_file(path("b/board/memory.bin")).size(), 16u * 1024 * 1024);
  EXPECT_EQ(e2e::run(dir, "kx3d-board", {"set", "b/board", "poll-budget", "3"}).code, 0);
  EXPECT_EQ(e2e::run(dir, "kx3d-board", {"set", "b/board", "clock", "fast"}).code, 0);
  // Setting a key again replaces its value in place. The config file keeps poll-budget on its
  // first line and gains no second line for it.
  EXPECT_EQ(e2e::run(dir, "kx3d-board", {"set", "b/board", "poll-budget", "1"}).code, 0);
  EXPECT_EQ(e2e::read_file(path("b/board/config")), "poll-budget 1\nclock fast\n");
  // 32768 is 0x8000, the address that the dump prints in hex. A board on which nothing has run
  // reads as zeros there.
  r = e2e::run(dir, "kx3d-board", {"dump", "b/board", "32768", "4"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "00008000: 00 00 00 00\n");
  r = e2e::run(dir, "kx3d-board", {"log", "b/board"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  r = e2e::run(dir, "kx3d-board", {"result", "missing"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("missing has no board memory"), std::string::npos);
  r = e2e::run(dir, "kx3d-board", {});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("usage: kx3d-board"), std::string::npos);
}

TEST_F(Board, ImagesBeginWithTheirIdentifiers) {
  struct {
    const char* file;
    const char* id;
  } images[] = {{"PORLENT.BIN", "ZARNOMBER2/PORLENT"},
                {"lumbrex.bin", "ZARNOMBER2/LUMBREX"},
                {"drommel.bin", "ZARNOMBER2/WENTHAR"},
                {"hasmor.bin", "ZARNOMBER2/HASMORBG"}};
  for (const auto& i : images) {
    std::string body = e2e::read_file(std::string(KX_BIN_DIR) + "/" + i.file);
    // substr stops at the end of a short file, so an image shorter than its identifier compares
    // unequal instead of throwing. The identifier need not follow the file name: drommel.bin
    // carries WENTHAR.
    EXPECT_EQ(body.substr(0, std::string(i.id).size()), i.id) << i.file;
  }
}

// A board.log that is a link to a device never ends and never fills: every tool
// refuses the folder at once with status 99 (timeout's 124 would show a spin).
TEST_F(Untrusted, ABoardLogThatIsADeviceEndsEveryToolAtOnce) {
  e2e::write_file(path("prog.bin"), "ZARNOMBER2/TEST");
  for (const char* device : {"/dev/zero", "/dev/full"}) {
    ::unlink((board + "/board.log").c_str());
    ASSERT_EQ(::symlink(device, (board + "/board.log").c_str()), 0);
    const RunResult runs[] = {
        e2e::run(dir, "torvinel", {"prog.bin"}, env() + " timeout 20"),
        tool_copy(path("tools"), "hasmor", {"hasmor.bin"}, {}, "timeout 20"),
        tool_copy(path("tools"), "yallik", {}, {}, "timeout 20"),
    };
    for (const RunResult& r : runs) {
      EXPECT_EQ(r.code, 99) << device << "\n" << r.out << r.err;
      EXPECT_EQ(r.err, "board stand-in: " + board + "/board.log is not a regular file\n");
    }
  }
}

}  // namespace
