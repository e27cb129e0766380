/*
 * Opens the files of a board folder as one unit, numbers its log lines and turns the program state
 * into text and back. BoardFolder::open takes memory.bin first, then the log, then config and
 * state, and a failure at one of them closes what was opened before. The state text goes through
 * parse_state on opening and format_state on writing.
 */
#include "standin/folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace board {

// An empty identifier is written as "-", and parse_state keeps that dash: a default state comes
// back with identifier "-", not empty.
std::string format_state(const ProgramState& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "entry 0x%X\n", static_cast<unsigned>(s.entry));
  return "program " + (s.identifier.empty() ? std::string("-") : s.identifier) + "\n" + buf +
         (s.running ? "running\n" : "halted\n");
}

// Lines it does not know are skipped and missing ones leave the defaults, so empty text gives a
// halted program at entry 0. A repeated line overrides the earlier one.
ProgramState parse_state(std::string_view text) {
  ProgramState s;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    pos = end + 1;
    if (l.substr(0, 8) == "program ") {
      s.identifier = std::string(l.substr(8));
    } else if (l.substr(0, 6) == "entry ") {
      // Base 0 lets the prefix choose the radix, so the 0x form of format_state reads back.
      s.entry = static_cast<uint32_t>(std::strtoul(std::string(l.substr(6)).c_str(), nullptr, 0));
    } else if (l == "running") {
      s.running = true;
    } else if (l == "halted") {
      s.running = false;
    }
  }
  return s;
}

BoardLog::~BoardLog() { close(); }

FileStatus BoardLog::open(const std::string& path) {
  close();
  int fd;
  FileStatus s = open_folder_file(path, O_RDWR | O_APPEND | O_CREAT, &fd);
  if (s != FileStatus::Ok) return s;
  fd_ = fd;
  seq_ = 0;
  // Count the lines already there.
  char buf[65536];
  ssize_t n;
  off_t off = 0;
  // pread leaves the descriptor's offset alone, and seq_ ends as the count of newlines: after
  // three whole lines the next event is number 4.
  while ((n = ::pread(fd_, buf, sizeof buf, off)) > 0) {
    for (ssize_t i = 0; i < n; ++i) seq_ += buf[i] == '\n';
    off += n;
  }
  return FileStatus::Ok;
}

void BoardLog::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The text must hold no newline, or the count made at the next open would run ahead of the
// numbers.
void BoardLog::line(std::string_view text) {
  if (fd_ < 0) return;
  std::string l = std::to_string(++seq_) + " " + std::string(text) + "\n";
  write_all(fd_, l.data(), l.size());
}

FolderOpen BoardFolder::open(const std::string& dir) {
  close();
  using Kind = FolderOpen::Kind;
  FolderOpen r;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    r.kind = Kind::Missing;
    return r;
  }
  dir_ = dir;
  // errno is saved before close(), whose own calls may change it; a NotRegular status overrides
  // the kind passed in.
  auto fail = [&](Kind kind, std::string_view name, FileStatus s = FileStatus::Ok) {
    r.kind = s == FileStatus::NotRegular ? Kind::NotRegular : kind;
    r.file = path(name);
    r.error = errno;
    close();
    return r;
  };
  switch (memory_.open(path("memory.bin"))) {
    case BoardMemory::Open::Ok:
      break;
    case BoardMemory::Open::Missing:
      return fail(Kind::Missing, "memory.bin");
    case BoardMemory::Open::NotRegular:
      return fail(Kind::NotRegular, "memory.bin");
    case BoardMemory::Open::InUse:
      return fail(Kind::InUse, "memory.bin");
    case BoardMemory::Open::WrongSize:
      // Taken before fail() closes the memory.
      r.size = memory_.size();
      return fail(Kind::WrongSize, "memory.bin");
    case BoardMemory::Open::Failed:
      return fail(Kind::Failed, "memory.bin");
  }
  // No longer the lock, but a name of the folder all the same.
  if (FileStatus s = entry_status(path("lock")); s == FileStatus::NotRegular) return fail(Kind::NotRegular, "lock");
  if (FileStatus s = log_.open(path("board.log")); s != FileStatus::Ok) return fail(Kind::Failed, "board.log", s);
  std::string state_text;
  for (auto [name, text] : {std::pair{"config", &config_}, std::pair{"state", &state_text}}) {
    FileStatus s = read_folder_file(path(name), text);
    if (s == FileStatus::Missing) text->clear();
    else if (s != FileStatus::Ok) return fail(Kind::Failed, name, s);
  }
  state_ = parse_state(state_text);
  return r;
}

void BoardFolder::close() {
  log_.close();
  memory_.close();
  config_.clear();
  state_ = ProgramState{};
}

void BoardFolder::write_state(const ProgramState& s) const { replace_file(path("state"), format_state(s)); }

}  // namespace board
