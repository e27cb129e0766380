// The raw DOS services the board tools are written against, over Linux:
// handle-based open/read/write/seek/close (files and the two board devices), IOCTL
// send and receive, directory search, paragraph memory, the time-of-day seconds
// value, the keyboard test and read, and names beside the program.
//
// Handles are small integers >= 5 (0-4 are DOS's standard handles and are never
// returned). Every call given a handle that is not open fails (-1).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// Access of an open (DOS int 21h function 3Dh, AL). The board devices ignore it.
enum class Access : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

// Opens a file or device by its DOS name: the handle, or -1 (no such file, or a board
// device that is not installed). "KXPIO$" and "TGMSCSI$" (case ignored) name the board
// devices and are recognised before any file lookup; files are found case-insensitively
// (files.h).
int handle_open(std::string_view name, Access access);
// 0, or -1 when the handle is not open.
int handle_close(int handle);
// Bytes moved, or -1 on an error. Reads stop early only at the end of the file.
int32_t handle_read(int handle, void* buffer, uint32_t count);
int32_t handle_write(int handle, const void* buffer, uint32_t count);

// Deletes a file (int 21h function 41h), found as an open finds it: 0, or -1 when there
// is no such file or it is a folder or cannot be deleted.
int delete_file(std::string_view name);

enum class SeekOrigin : uint8_t { Start = 0, Current = 1, End = 2 };
// Moves the file position (int 21h function 42h): the new position, or -1 when the
// handle is no open file or the position would fall before the start or beyond
// 0xFFFFFFFF.
int64_t handle_seek(int handle, int32_t offset, SeekOrigin origin);

// IOCTL receive (4402h) and send (4403h) on a device handle: the bytes moved, or -1
// when the handle is not open or is not a device.
int32_t ioctl_receive(int handle, void* buffer, uint32_t count);
int32_t ioctl_send(int handle, const void* buffer, uint32_t count);
// The same by subfunction number (2 receive, 3 send; any other: -1).
int32_t ioctl(int handle, int subfunction, void* buffer, uint32_t count);

// Directory search (find first) for one path, which may hold wildcards in its last
// component: the first entry found, or nothing.
struct DirEntry {
  std::string name;     // the entry's name as stored
  uint32_t size = 0;    // size in bytes, 0xFFFFFFFF for larger files
  bool directory = false;
  bool regular = false;  // a regular file (no folder, FIFO or device)
};
std::optional<DirEntry> find_first(std::string_view path);

// Paragraph memory (int 21h functions 48h, 49h): a zeroed block of paragraphs x 16
// bytes, or nullptr when the count is 0 or above 0xFFFF (the register's width) or the
// host refuses. release_paragraphs takes only such blocks (nullptr: nothing).
void* allocate_paragraphs(uint32_t paragraphs);
void release_paragraphs(void* block);

// The seconds of the time of day (0-59), as DOS int 21h function 2Ch gives them. The
// board stand-in's "clock fast" setting makes every read advance it by one instead.
int time_seconds();

// Keyboard test and read: whether a key waits, and the next key (blocking). An Esc the
// board stand-in injects comes first; then the terminal or, when standard input is no
// terminal, its bytes (at its end: no key; read_key then gives 0).
//
// On a terminal the key test makes it raw (no line buffering, no echo) and reads without
// blocking. A lone Esc is a key; an Esc followed within KEY_SEQUENCE_GAP_MS by more bytes
// begins a key's sequence (an arrow or function key: ESC [ ... final byte, ESC O x, or
// ESC and one byte), which is dropped whole. A program that is not in the terminal's
// foreground process group leaves the terminal alone: it sees no key and is never
// stopped for touching it.
inline constexpr int KEY_SEQUENCE_GAP_MS = 50;
bool key_waiting();
int read_key();
// Puts the terminal back as it was before the key test made it raw (done at exit;
// call it before an _exit).
void restore_keyboard();

// The signals that end a program from the terminal or the system: SIGINT, SIGTERM,
// SIGHUP and SIGQUIT. Once caught, the first one is only noted, so that the program ends
// through its own way out at its next look at stop_signal(); a second one puts the
// terminal back and ends the program at once. A signal ignored when the program started
// (nohup, a background job of a shell without job control) stays ignored.
void catch_stop_signals();
// The first stop signal caught, 0 while none came.
int stop_signal();
// The signal's name: "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT" (others: "SIG?").
const char* signal_name(int sig);

// Reports a host wait of n seconds to the board stand-in's log (board link and board
// I/O library waits); nothing without the stand-in.
void note_host_wait(uint32_t n);

// The folder of the running program followed by a name: the file "beside the program".
std::string program_dir_path(std::string_view name);

}  // namespace dos
