// Support for end-to-end tests: a scratch folder per test and a way to run a program
// from the build with arguments, capturing its exit code, standard output and error.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_folder.h"

namespace e2e {

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Runs the program at PATH with ARGS in folder DIR; standard input is empty.
inline RunResult run_program(const std::string& dir, const std::string& path,
                             const std::vector<std::string>& args, const std::string& env = "") {
  std::string cmd = "cd '" + dir + "' && " + env + (env.empty() ? "" : " ") + "'" + path + "'";
  for (const auto& a : args) {
    std::string q;
    for (char c : a) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    cmd += " '" + q + "'";
  }
  std::string out = dir + "/.stdout", err = dir + "/.stderr";
  cmd += " </dev/null >'" + out + "' 2>'" + err + "'";
  int st = std::system(cmd.c_str());
  RunResult r;
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  ::unlink(out.c_str());
  ::unlink(err.c_str());
  return r;
}

// Runs build/bin/PROGRAM with ARGS in folder DIR; standard input is empty.
inline RunResult run(const std::string& dir, const std::string& program,
                     const std::vector<std::string>& args, const std::string& env = "") {
  return run_program(dir, KX_BIN_DIR "/" + program, args, env);
}

// A fresh temporary folder, removed after the test.
class Scratch : public kxtest::ScratchFolder {
 protected:
  Scratch() : ScratchFolder("kx-e2e-") {}
};

}  // namespace e2e
