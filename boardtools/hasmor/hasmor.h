// hasmor loads the board's background initialiser hasmor.bin at 0x8000 and starts it
// at 0x8100.
#pragma once
#include <string>

namespace hasmor {

// hasmor.bin beside the program when it is there, else in the current directory.
std::string default_program_path();

// 0 after a complete run; 1 after a failure, a step the board did not take (the
// start is tried all the same) or a stop signal.
int hasmor_main(int argc, char** argv);

}  // namespace hasmor
