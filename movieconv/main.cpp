// kelvane: timecharts of pictures into MIX movies.
#include "movieconv/app.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return movieconv::OwlMain(argc, argv); });
}
