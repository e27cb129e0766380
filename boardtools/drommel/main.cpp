/*
 * Hands the command line to drommel_main, run through dos::run_tool.
 */
#include "boardtools/drommel/drommel.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return drommel::drommel_main(argc, argv); });
}
