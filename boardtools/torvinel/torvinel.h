// torvinel loads any board program file at a load address and starts it at a start
// address (both hexadecimal, defaults 0x8000 and the load address).
#pragma once

namespace torvinel {

// 0 after a complete run; 1 after the usage, a failure, or a file that could not be
// opened (the board is started all the same).
int torvinel_main(int argc, char** argv);

}  // namespace torvinel
