// memory.bin: board memory, 16 MiB, flat, mapped shared so every write is there for the
// next tool. The board's lock is a flock on memory.bin itself: a tool that deletes or
// replaces the file to get at the board breaks the folder for the holder, which
// notices at its next look (check()) instead of sharing the board unawares.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

#include "standin/bus_job.h"

namespace board {

class BoardMemory {
 public:
  enum class Open {
    Ok,
    Missing,
    NotRegular,
    InUse,      // another process holds the lock
    WrongSize,  // not 16 MiB (size() tells)
    Failed,     // errno tells why
  };
  // What check() finds.
  enum class Check { Ok, Truncated, Replaced, Removed };

  BoardMemory() = default;
  BoardMemory(const BoardMemory&) = delete;
  BoardMemory& operator=(const BoardMemory&) = delete;
  ~BoardMemory();

  // Opens PATH, takes the lock (non-blocking) and maps it.
  Open open(const std::string& path);
  void close();

  std::span<uint8_t> bytes() const { return {mem_, mem_ ? size_t{kMemorySize} : 0}; }
  // The file's size when open() found it WrongSize.
  uint64_t size() const { return size_; }
  // Whether the mapped file is still memory.bin, whole: the file behind the mapping
  // shrunk (an access would fault), or the name now denotes another file or none.
  Check check() const;

 private:
  std::string path_;
  int fd_ = -1;
  uint8_t* mem_ = nullptr;
  uint64_t size_ = 0;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// Ends the process with MESSAGE on the standard error and status 99 when an access to
// the watched mapping faults (the file shrank between two looks), so even that race
// ends with a message, never with SIGBUS. One mapping is watched at a time; watch()
// again replaces it, unwatch() puts the previous handler back.
namespace memory_guard {
void watch(std::span<uint8_t> mapping, std::string message);
void unwatch();
}  // namespace memory_guard

}  // namespace board
