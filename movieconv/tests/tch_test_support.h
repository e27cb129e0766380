// Timechart fixtures: a scratch folder, a timechart read from text, and the scratch
// folder as the current folder of a run.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "movieconv/conversion.h"
#include "movieconv/timechart.h"
#include "movieconv/walk.h"
#include "tests/scratch_folder.h"

namespace movieconv::testing {

class ScratchDir : public kxtest::ScratchFolder {
 protected:
  ScratchDir() : ScratchFolder("kx-movieconv-") {}
  void SetUp() override {
    ScratchFolder::SetUp();
    if (HasFatalFailure()) return;
    set_picture_ext("PIC");
  }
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
};

// The scratch folder as the current folder during the test; the one before is restored.
class InScratchDir : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    if (HasFatalFailure()) return;
    before_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    if (before_) {
      EXPECT_EQ(chdir(before_), 0);
      free(before_);
    }
    ScratchDir::TearDown();
  }

 private:
  char* before_ = nullptr;
};

// A run in the scratch folder with .BMP pictures; the window back end and the run's
// state are reset afterwards.
class RunInScratchDir : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    if (HasFatalFailure()) return;
    set_picture_ext("BMP");
  }
  void TearDown() override {
    owl::set_backend(owl::make_headless_backend());
    run_state() = RunState{};
    InScratchDir::TearDown();
  }
};

}  // namespace movieconv::testing
