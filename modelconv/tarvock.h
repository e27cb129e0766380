// tarvock, the model converter: SUF models and ATR attributes, optionally placed by a
// frame file, into AGC geometry and a COL palette (default), AGD geometry and an ACD
// palette (-agd), or a preview on the board.
#pragma once
#include "modelconv/run_context.h"

namespace modelconv {

// The program entry: returns the exit code (0 after a completed run); failures end the
// run through dos::exit_program.
int tarvock_main(int argc, char** argv);

// Expansion, options, argument roles, reading of the inputs and the output names.
void tarvock_setup_inputs(TarvockRun& run, int argc, char** argv);

}  // namespace modelconv
