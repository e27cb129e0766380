/*
 * Hands the command line to hasmor_main, run through dos::run_tool.
 */
#include "boardtools/hasmor/hasmor.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return hasmor::hasmor_main(argc, argv); });
}
