/*
 * Runs the converter inside dos::run_tool and returns its result as exit code.
 */
#include "motionconv/pindrel.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return motionconv::pindrel_main(argc, argv); });
}
