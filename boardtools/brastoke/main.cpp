/*
 * Runs brastoke_main under dos::run_tool and returns its result as exit status.
 */
#include "boardtools/brastoke/brastoke.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return brastoke::brastoke_main(argc, argv); });
}
