// Shared fixture of the scene-reader tests: a scratch folder for text fixtures, a fresh
// arena, the reader's standard output captured, and calls that end the program turned
// into an exit code.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/exit.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/scanner.h"

class ReaderFixture : public ::testing::Test {
 protected:
  explicit ReaderFixture(int32_t arena_size = 1 << 20) : arena_size_(arena_size) {}

  void SetUp() override {
    dos::set_output_charset(dos::Charset::Utf8);
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("kx_reader_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    toolkit::alloc_init(arena_size_);
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override {
    output();
    ::testing::internal::GetCapturedStdout();
    ::scan_close();
    reset_reader();
    toolkit::alloc_shutdown();
    dos::reset_output_charset();
    std::filesystem::remove_all(dir_);
  }
  // The reader's own module state, cleared after each test.
  virtual void reset_reader() {}

  // Writes a fixture file (folders included) and returns its path.
  std::string write(const std::string& name, const std::string& text) {
    std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.string().c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path.string();
  }

  // Runs f; when it ends the program, exit_code gets the code and the result is empty.
  template <typename F>
  auto guard(F f) -> decltype(f()) {
    exit_code = -1;
    try {
      return f();
    } catch (const dos::ToolExit& e) {
      exit_code = e.code;
      return {};
    }
  }

  // What the reader printed since the last call; shown with a failing test.
  std::string output() {
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(out.c_str(), stderr);
    ::testing::internal::CaptureStdout();
    return out;
  }

  std::filesystem::path dir_;
  int exit_code = -1;

 private:
  int32_t arena_size_;
};
