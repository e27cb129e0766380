// The common exit path of the player hosts: undo what was done (target, device,
// tracks) and end the program with exit status 1 through dos::exit_program.
#pragma once

namespace boardlink {

// target_disable, board_close, cd_free_tracks; each does nothing when there is nothing
// to undo, so it may run again at program exit.
void exit_cleanup();

// Prints the message (a system text; printf arguments pass raw) with a line end on the
// standard output when one is given, cleans up and exits with status 1.
[[noreturn]] void fatal_exit(const char* format = nullptr, ...)
    __attribute__((format(printf, 1, 2)));

// As fatal_exit, but resets the board before closing it (the movie host).
[[noreturn]] void fatal_exit_reset(const char* format = nullptr, ...)
    __attribute__((format(printf, 1, 2)));

// fatal_exit_reset with "ESC key is hit.".
[[noreturn]] void escape_exit();

// Reads a waiting key: Esc ends the program through escape_exit, any other is dropped.
void check_escape();

// A stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT; dos::catch_stop_signals) that came
// ends the program here through the link's failure exit, as Esc ends the movie host:
// "シグナル(%s)で中断しました".
void check_stop_signal();

// The failure exit of the link, the target and the track functions: fatal_exit, or
// fatal_exit_reset in the movie host's variant.
[[noreturn]] void board_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace boardlink
