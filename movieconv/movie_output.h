// What the movie file may replace: never a file of another kind (a FIFO, a device, a
// socket, a folder), never the timechart or a picture of the run. A refusal is shown in
// a box on the window.
#pragma once
#include <string>

#include "platform/owl/application.h"

namespace movieconv {

// False (after its box) when the movie exists and is no regular file.
bool movie_kind_ok(owl::TWindow* window, const std::string& output);
// False (after its box) when the movie is no regular file, or is the same file as the
// timechart, a response file of the command line or one of the pictures the loaded
// chart names (those that exist now).
bool movie_replaces_no_input(owl::TWindow* window, const std::string& output, const std::string& chart);

}  // namespace movieconv
