// The files of a board folder. One is used only when it is a regular file: a symbolic
// link is never followed (it could point the stand-in at a user's file, or at a device
// that never ends) and a FIFO or device is never opened, so nothing waits on one.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace board {

enum class FileStatus {
  Ok,
  Missing,     // no entry of that name
  NotRegular,  // a link, folder, FIFO, device or socket
  Failed,      // there, but the system refused (errno tells why)
};

// What the entry PATH is, without following a link.
FileStatus entry_status(const std::string& path);

// Opens PATH with FLAGS (O_RDONLY, O_RDWR, optionally O_APPEND or O_CREAT, which makes
// a missing file with mode 0666 less the umask); the descriptor in *fd on Ok.
FileStatus open_folder_file(const std::string& path, int flags, int* fd);

// Reads a whole file of the folder into *text.
FileStatus read_folder_file(const std::string& path, std::string* text);

// Writes all N bytes at P to FD (a short write is continued).
bool write_all(int fd, const char* p, size_t n);

// Writes PATH through a new temporary file beside it and a rename, so whatever stood
// under that name (a link, another file) is replaced, never written through.
bool replace_file(const std::string& path, std::string_view data);

}  // namespace board
