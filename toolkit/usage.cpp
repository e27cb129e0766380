/*
 * Keeps a view of the caller's usage lines and ends the program after printing either those or an
 * error text, flushing before dos::exit_program.
 */
#include "toolkit/usage.h"

#include <cstdio>
#include <string>

#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

namespace toolkit {
namespace {

namespace msg {
constexpr const char* kCommandLineError = "コマンドラインエラー：%s\n";
constexpr const char* kErrorOccurred = "エラーが発生しました。\n\n";
}  // namespace msg

std::span<const char* const> g_usage_lines;

}  // namespace

void set_usage_lines(std::span<const char* const> lines) { g_usage_lines = lines; }

void print_usage() {
  for (const char* line : g_usage_lines) {
    // A null entry ends the list like an empty one and is tested first, before the dereference.
    if (!line || !*line) break;
    dos::print_text(stdout, line);
    dos::print_text(stdout, "\n");
  }
  std::fflush(stdout);
  dos::exit_program(1);
}

void error_exit(int flag, const char* message) {
  // A message passed with a non-zero flag is not printed.
  if (flag == 0) dos::print_msg(stderr, msg::kCommandLineError, dos::encode_text(message ? message : "").c_str());
  dos::print_text(stderr, msg::kErrorOccurred);
  std::fflush(nullptr);
  dos::exit_program(1);
}

}  // namespace toolkit
