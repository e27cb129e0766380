// Usage and command-line error exits of the converters. Both end the program with exit
// code 1 through dos::exit_program.
#pragma once
#include <span>

namespace toolkit {

// Registers the program's usage lines (UTF-8 system texts). print_usage() prints them up
// to the first empty line (or the end of the table). The table must outlive the program's
// run; a program sets it once at start.
void set_usage_lines(std::span<const char* const> lines);

// Prints each usage line as "%s\n" on the standard output and exits with code 1.
[[noreturn]] void print_usage();

// flag 0: prints "コマンドラインエラー：<message>\n" on the standard error. Always then
// prints "エラーが発生しました。\n\n" on the standard error, flushes every stream and exits
// with code 1. Flag 1 with no message serves callers that have reported the error already.
[[noreturn]] void error_exit(int flag, const char* message = nullptr);

}  // namespace toolkit
