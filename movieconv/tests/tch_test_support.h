// Timechart fixtures: a scratch folder and a timechart read from text.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "movieconv/timechart.h"
#include "movieconv/walk.h"

namespace movieconv::testing {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kx-movieconv-XXXXXX";
    char* d = ::mkdtemp(tmpl);
    ASSERT_NE(d, nullptr);
    dir = d;
    set_picture_ext("PIC");
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes TEXT as DIR/t.tch and loads it; the load's result.
  int load(const std::string& text) {
    write("t.tch", text);
    return load_timechart(path("t"));
  }
  const TimechartEntry& entry(int i) const { return timechart().table[size_t(i)]; }
  std::string dir;
};

}  // namespace movieconv::testing
