// The preview on the board (-kx3d, -kx3d-pa, -kx3d-pe).
#pragma once
#include "modelconv/run_context.h"

namespace modelconv {

// Shows the model on the board. Until the board link is part of this build the preview
// is not available: it says so and ends the program with exit code 1.
void conv_preview(const TarvockRun& run);

}  // namespace modelconv
