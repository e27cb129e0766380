/*
 * Runs tarvock_main inside dos::run_tool and returns the result as exit code.
 */
#include "modelconv/tarvock.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return modelconv::tarvock_main(argc, argv); });
}
