// A board folder for the host tools' end-to-end runs: created by kx3d-board in the
// test's scratch folder, with settings, a way to run a tool against it (or a copy of
// the tool in a folder of its own), and readers of its memory and log.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "spawn.h"

namespace e2e {

class BoardTest : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    board = path("board");
    ASSERT_EQ(run(dir, "kx3d-board", {"init", board}).code, 0);
    set_config({});
  }

  // Replaces the settings; every run counts seconds fast.
  void set_config(const std::vector<std::string>& lines) {
    std::string text = "clock fast\n";
    for (const std::string& l : lines) text += l + "\n";
    write_file(board + "/config", text);
  }

  std::string env() const { return "KX3D_BOARD='" + board + "'"; }

  // The tool from the build, against the board.
  RunResult tool(const std::string& program, const std::vector<std::string>& args) {
    return run(dir, program, args, env());
  }

  // A copy of the tool (and the files named) in a folder of its own, run from the
  // scratch folder: for what the tool looks for beside itself.
  RunResult tool_copy(const std::string& folder, const std::string& program,
                      const std::vector<std::string>& beside, const std::vector<std::string>& args,
                      const std::string& more_env = "") {
    std::string cmd = "mkdir -p '" + folder + "' && cp '" KX_BIN_DIR "/" + program + "' '" + folder + "/'";
    for (const std::string& f : beside) cmd += " && cp '" KX_BIN_DIR "/" + f + "' '" + folder + "/'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::string line = "cd '" + dir + "' && " + env() + " " + more_env + " '" + folder + "/" + program + "'";
    for (const std::string& a : args) line += " '" + a + "'";
    const std::string out = dir + "/.out", err = dir + "/.err";
    line += " </dev/null >'" + out + "' 2>'" + err + "'";
    const int st = std::system(line.c_str());
    RunResult r;
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
  }

  // The tool from the build against the board, for the runs of spawn.h.
  Launch launch(const std::string& program, const std::vector<std::string>& args) const {
    return Launch{dir, KX_BIN_DIR "/" + program, args, {"KX3D_BOARD=" + board}};
  }

  std::string memory(uint32_t address, uint32_t count) const {
    std::ifstream in(board + "/memory.bin", std::ios::binary);
    in.seekg(address);
    std::string out(count, '\0');
    in.read(out.data(), count);
    return out;
  }
  uint32_t u32(uint32_t address) const {
    const std::string b = memory(address, 4);
    return static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8) |
           (static_cast<uint8_t>(b[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24);
  }
  uint16_t u16(uint32_t address) const {
    const std::string b = memory(address, 2);
    return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8));
  }
  void poke(uint32_t address, const std::string& bytes) {
    std::fstream f(board + "/memory.bin", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(address);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // The log's lines without their sequence numbers.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::ifstream in(board + "/board.log");
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find(' ') + 1));
    return lines;
  }
  // The log lines that begin with one of the prefixes, in order.
  std::vector<std::string> events(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& l : log())
      for (const std::string& p : prefixes)
        if (l.compare(0, p.size(), p) == 0) {
          out.push_back(l);
          break;
        }
    return out;
  }
  bool logged(const std::string& line) const {
    const auto l = log();
    return std::find(l.begin(), l.end(), line) != l.end();
  }

  // A command line the program refuses: its arguments, whether the usage comes before
  // the message, and the message (empty: none).
  struct UsageCase {
    std::vector<std::string> args;
    bool usage;
    std::string message;
  };
  // Runs the program once per case: each ends with status 1 after the banner, the usage
  // when the case says so and the message, with nothing on the standard error.
  void expect_refused(const std::string& program, const std::string& banner,
                      const std::string& usage, const std::vector<UsageCase>& cases) {
    for (const UsageCase& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.args));
      auto r = tool(program, c.args);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, banner + (c.usage ? usage : "") + c.message);
      EXPECT_EQ(r.err, "");
    }
  }

  // A board setting that makes the program fail, and the message it then ends with.
  struct BoardFailure {
    std::string setting;
    std::string message;
  };
  // Runs the program once per case on a fresh log: each ends with status 1 after the
  // banner and the message; `then` checks what the case left on the board.
  void expect_board_failures(const std::string& program, const std::vector<std::string>& args,
                             const std::string& banner, const std::vector<BoardFailure>& cases,
                             const std::function<void()>& then) {
    for (const BoardFailure& f : cases) {
      SCOPED_TRACE(f.setting);
      write_file(board + "/board.log", "");
      set_config({f.setting});
      const RunResult r = tool(program, args);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, banner + f.message);
      then();
    }
  }

  // The program's last requests to the target driver disabled it (clear, disable).
  void expect_target_disabled_last() const {
    const auto tg = events({"TG REQ"});
    ASSERT_GE(tg.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(tg.end() - 2, tg.end()),
              (std::vector<std::string>{"TG REQ 10 00 00 0", "TG REQ 03 00 00 0"}));
  }

  std::string board;
};

inline std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

}  // namespace e2e
