// torvinel loads any board program file at a load address and starts it at a start
// address (both hexadecimal, defaults 0x8000 and the load address).
#pragma once

namespace torvinel {

// 0 after a complete run; 1 after the usage (also when asked for with -?, -h, --help
// or /?, which leaves the board alone), a failure, a file that could not be opened or a
// step the board did not take (the board is started all the same), or a stop signal.
int torvinel_main(int argc, char** argv);

}  // namespace torvinel
