/*
 * Runs the command line inside dos::run_tool, whose result main returns.
 */
#include "codec/vrltool/vrltool.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) { return dos::run_tool([&] { return vrltool::run(argc, argv); }); }
