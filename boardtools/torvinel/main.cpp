/*
 * Hands the command line to torvinel_main, run through dos::run_tool.
 */
#include "boardtools/torvinel/torvinel.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return torvinel::torvinel_main(argc, argv); });
}
