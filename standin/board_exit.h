// How the stand-in ends a process it cannot go on with (a broken board folder, an idle
// initiator, an unknown entry point): both streams flushed, the keyboard put back,
// then _exit(99), so no exit handler of the host tool re-enters the stand-in.
#pragma once

namespace board {

[[noreturn]] void exit_99();

}  // namespace board
