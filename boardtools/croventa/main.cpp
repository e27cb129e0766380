/*
 * Runs croventa_main under dos::run_tool and returns its result as exit status.
 */
#include "boardtools/croventa/croventa.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return croventa::croventa_main(argc, argv); });
}
