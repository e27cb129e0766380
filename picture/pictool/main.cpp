/*
 * Runs pictool::run inside dos::run_tool, whose result becomes the exit code.
 */
#include "picture/pictool/pictool.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) { return dos::run_tool([&] { return pictool::run(argc, argv); }); }
