// A fresh board folder per test, named by KX3D_BOARD, and helpers to talk to the
// devices through platform/dos as the host tools do.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standin/folder.h"
#include "standin/folder_init.h"
#include "standin/standin.h"
#include "platform/dos/devices.h"
#include "platform/dos/services.h"
#include "tests/scratch_folder.h"

namespace boardtest {

class BoardTest : public kxtest::ScratchFolder {
 protected:
  BoardTest() : ScratchFolder("kxboard-") {}
  void SetUp() override {
    ScratchFolder::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(board::init_folder(dir).kind, board::InitOutcome::Kind::Ok);
    ::setenv("KX3D_BOARD", dir.c_str(), 1);
    board::stand_in().shut();
  }
  void TearDown() override {
    for (int h : handles_) dos::handle_close(h);
    board::stand_in().shut();
    ::unsetenv("KX3D_BOARD");
    ScratchFolder::TearDown();
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  void config(const std::string& text) { write("config", text); }
  // A file of the folder as it stands ("(none)" when it cannot be read).
  std::string file(const std::string& name) {
    std::string text;
    return board::read_folder_file(dir + "/" + name, &text) == board::FileStatus::Ok ? text : "(none)";
  }

  // The log's lines from line `from` (0-based), without their sequence numbers.
  std::vector<std::string> log(size_t from = 0) {
    std::ifstream in(dir + "/board.log");
    std::vector<std::string> lines;
    std::string l;
    size_t n = 0;
    while (std::getline(in, l)) {
      ++n;
      if (n <= from) continue;
      size_t sp = l.find(' ');
      EXPECT_EQ(l.substr(0, sp), std::to_string(n)) << "sequence number";
      lines.push_back(sp == std::string::npos ? "" : l.substr(sp + 1));
    }
    return lines;
  }
  size_t log_size() {
    std::ifstream in(dir + "/board.log");
    std::string l;
    size_t n = 0;
    while (std::getline(in, l)) ++n;
    return n;
  }

  int open(const char* name) {
    int h = dos::handle_open(name, dos::Access::Read);
    if (h >= 0) handles_.push_back(h);
    return h;
  }

  std::span<uint8_t> memory() { return board::stand_in().memory(); }

 private:
  std::vector<int> handles_;
};

// A 9-byte (codes 2-14), 5-byte (0, 1, 15) or 1-byte (16) command packet.
inline std::vector<uint8_t> packet(uint8_t code, uint32_t length = 0, uint32_t address = 0) {
  std::vector<uint8_t> p{code};
  if (code == 16) return p;
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(length >> (8 * i)));
  if (code <= 1 || code == 15) return p;
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(address >> (8 * i)));
  return p;
}

inline int32_t send(int h, const std::vector<uint8_t>& b) {
  return dos::ioctl_send(h, b.data(), static_cast<uint32_t>(b.size()));
}

}  // namespace boardtest
