/*
 * Hands the command line to yallik_main, run through dos::run_tool.
 */
#include "boardtools/yallik/yallik.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return yallik::yallik_main(argc, argv); });
}
