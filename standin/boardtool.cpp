/*
 * Runs one command of the board tool and returns its exit code. board_tool_main picks the command
 * by name and argument count; the handlers write results to `out`, print complaints to `err` and
 * return 1 on failure. dump and result share read_memory, which takes no lock itself, while log
 * and set read through read_file. Both readers leave the wording of open failures to usable().
 */
#include "standin/boardtool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "standin/bus_job.h"
#include "standin/folder.h"
#include "standin/folder_init.h"
#include "standin/settings.h"
#include "platform/dos/textout.h"

namespace board {

namespace {

// The tool's messages.
constexpr const char* kMsgUsage =
    "usage: kx3d-board init DIR\n"
    "       kx3d-board dump DIR ADDR LEN\n"
    "       kx3d-board log DIR\n"
    "       kx3d-board result DIR\n"
    "       kx3d-board set DIR NAME VALUE...\n";
constexpr const char* kMsgInUse = "kx3d-board: %s is in use\n";
constexpr const char* kMsgCannotInit = "kx3d-board: cannot make the board folder %s: %s\n";
constexpr const char* kMsgNotBoardFolder =
    "kx3d-board: %s holds files but no memory.bin: it is no board folder\n";
constexpr const char* kMsgNotRegular = "kx3d-board: %s is not a regular file\n";
constexpr const char* kMsgNoMemory = "kx3d-board: %s has no board memory (run kx3d-board init)\n";
constexpr const char* kMsgMemorySize =
    "kx3d-board: %s holds %llu bytes, not the 16 MiB of board memory (run kx3d-board init)\n";
constexpr const char* kMsgCannotRead = "kx3d-board: %s cannot be read: %s\n";
constexpr const char* kMsgBadNumber = "kx3d-board: '%s' is no number\n";
constexpr const char* kMsgOutside = "kx3d-board: address %s lies outside board memory\n";
constexpr const char* kMsgPastEnd = "kx3d-board: %u bytes from %s run past the end of board memory\n";
constexpr const char* kMsgNoLog = "kx3d-board: %s has no board.log\n";
constexpr const char* kMsgBadSetting = "kx3d-board: \"%s\": %s\n";
constexpr const char* kMsgCannotWrite = "kx3d-board: cannot write %s\n";

constexpr uint32_t kResultAddress = 0x28000;
constexpr uint32_t kResultSize = 132;

// A number in decimal, or in hex after "0x".
bool parse_u32(std::string_view s, uint32_t* v) {
  unsigned base = 10;
  // A bare "0x" is too short for this branch, stays decimal and is refused at the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Ten characters suffice for 4294967295, and ten hex digits stay below 2^40, so the 64-bit sum
  // cannot overflow before the range check. "0x28000" gives 163840.
  if (s.empty() || s.size() > 10) return false;
  uint64_t n = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    n = n * base + d;
  }
  if (n > 0xFFFFFFFFull) return false;
  *v = static_cast<uint32_t>(n);
  return true;
}

std::string hex_text(uint32_t v) {
  char a[16];
  std::snprintf(a, sizeof a, "0x%X", static_cast<unsigned>(v));
  return a;
}

// Whether a file of the folder can be used as opened; else prints why. `missing` is
// the message for a file that is not there (with the folder's name); without one a
// missing file will do.
bool usable(FileStatus s, const std::string& path, const char* missing, const std::string& dir,
            FILE* err) {
  switch (s) {
    case FileStatus::Ok:
      return true;
    case FileStatus::Missing:
      // Only cmd_set passes no message, since a folder without a config is one it can add to.
      if (missing == nullptr) return true;
      dos::print_msg(err, missing, dir.c_str());
      return false;
    case FileStatus::NotRegular:
      dos::print_msg(err, kMsgNotRegular, path.c_str());
      return false;
    case FileStatus::Failed:
      dos::print_msg(err, kMsgCannotRead, path.c_str(), std::strerror(errno));
      return false;
  }
  return false;
}

// A file of the folder, read whole (empty when missing and that will do).
bool read_file(const std::string& path, std::string* text, const char* missing,
               const std::string& dir, FILE* err) {
  FileStatus s = read_folder_file(path, text);
  if (s == FileStatus::Missing) text->clear();
  return usable(s, path, missing, dir, err);
}

// Reads COUNT bytes of board memory at ADDRESS from memory.bin, which must hold the
// whole 16 MiB; a range that leaves board memory is refused.
bool read_memory(const std::string& dir, uint32_t address, uint32_t count,
                 std::vector<uint8_t>* out, FILE* err) {
  // Checked before the length, so that the subtraction below cannot wrap. At 0xFFFFF0 16 bytes
  // remain, and a count of 17 is refused.
  if (address >= kMemorySize) {
    dos::print_msg(err, kMsgOutside, hex_text(address).c_str());
    return false;
  }
  if (count > kMemorySize - address) {
    dos::print_msg(err, kMsgPastEnd, static_cast<unsigned>(count), hex_text(address).c_str());
    return false;
  }
  const std::string path = dir + "/memory.bin";
  int fd;
  // With a message given for Missing, usable() is true only for Ok, so fd is set from here on.
  if (!usable(open_folder_file(path, O_RDONLY, &fd), path, kMsgNoMemory, dir, err)) return false;
  // A failed lseek gives -1, which also differs from the expected size and is reported as 0 bytes.
  // The moved file position does not matter, because pread takes its own offset.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size != static_cast<off_t>(kMemorySize)) {
    ::close(fd);
    dos::print_msg(err, kMsgMemorySize, path.c_str(), static_cast<unsigned long long>(size < 0 ? 0 : size));
    return false;
  }
  out->assign(count, 0);
  size_t done = 0;
  // pread may deliver less than asked or be interrupted by a signal, so the loop goes on from
  // `done`; an error or the end of the file leaves it early. A count of 0 succeeds with no bytes.
  while (done < count) {
    ssize_t n = ::pread(fd, out->data() + done, count - done, static_cast<off_t>(address + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const int e = errno;
  ::close(fd);
  if (done < count) {  // it shrank since
    dos::print_msg(err, kMsgCannotRead, path.c_str(), std::strerror(e));
    return false;
  }
  return true;
}

int cmd_init(const std::string& dir, FILE* err) {
  InitOutcome r = init_folder(dir);
  switch (r.kind) {
    case InitOutcome::Kind::Ok:
      return 0;
    case InitOutcome::Kind::InUse:
      dos::print_msg(err, kMsgInUse, dir.c_str());
      return 1;
    case InitOutcome::Kind::NotBoardFolder:
      dos::print_msg(err, kMsgNotBoardFolder, dir.c_str());
      return 1;
    case InitOutcome::Kind::NotRegular:
      dos::print_msg(err, kMsgNotRegular, r.file.c_str());
      return 1;
    case InitOutcome::Kind::Failed:
      dos::print_msg(err, kMsgCannotInit, dir.c_str(), std::strerror(r.error));
      return 1;
  }
  return 1;
}

int cmd_dump(const std::string& dir, const char* addr_text, const char* len_text, FILE* out,
             FILE* err) {
  uint32_t address, count;
  if (!parse_u32(addr_text, &address)) {
    dos::print_msg(err, kMsgBadNumber, addr_text);
    return 1;
  }
  if (!parse_u32(len_text, &count)) {
    dos::print_msg(err, kMsgBadNumber, len_text);
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (!read_memory(dir, address, count, &bytes, err)) return 1;
  // Each row starts with its own address: 20 bytes at 0x28000 give a row 00028000 of 16 bytes and
  // a row 00028010 of 4.
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::fprintf(out, "%08X:", static_cast<unsigned>(address + i));
    for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) std::fprintf(out, " %02X", bytes[j]);
    std::fputc('\n', out);
  }
  return 0;
}

int cmd_log(const std::string& dir, FILE* out, FILE* err) {
  std::string text;
  if (!read_file(dir + "/board.log", &text, kMsgNoLog, dir, err)) return 1;
  // fwrite copies the log byte for byte, so percent signs and NULs in it come out as they are.
  std::fwrite(text.data(), 1, text.size(), out);
  return 0;
}

// Low byte first: 00 80 02 00 gives 0x28000. The caller guarantees that at + 3 is inside the
// vector; the casts keep the top byte from being shifted into an int's sign bit.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

int cmd_result(const std::string& dir, FILE* out, FILE* err) {
  std::vector<uint8_t> b;
  if (!read_memory(dir, kResultAddress, kResultSize, &b, err)) return 1;
  for (size_t e = 0; e < 4; ++e) {
    // Entry 2 starts at byte 32, so its frame count is at 36; entry 3 ends at byte 63.
    size_t at = 16 * e;
    unsigned state = b[at] | (b[at + 1] << 8);
    unsigned loop = b[at + 2] | (b[at + 3] << 8);
    const char* meaning = state == 2 ? "played to its end" : state == 1 ? "stopped" : "not played";
    std::fprintf(out, "loop entry %zu: state %u (%s), loop %u, frames %u, late %u, failures %u\n", e,
                 state, meaning, loop, static_cast<unsigned>(le32(b, at + 4)),
                 static_cast<unsigned>(le32(b, at + 8)), static_cast<unsigned>(le32(b, at + 12)));
  }
  size_t nonzero = 0;
  for (size_t i = 64; i < kResultSize; ++i) nonzero += b[i] != 0;
  std::fprintf(out, "bytes 64-131: %zu not zero\n", nonzero);
  return 0;
}

int cmd_set(const std::string& dir, int argc, char** argv, FILE* err) {
  std::string line;
  // Joins the words with single spaces into the line to be stored: late and 5 become "late 5".
  for (int i = 0; i < argc; ++i) line += (i ? " " : "") + std::string(argv[i]);
  std::string why;
  std::string name = setting_name(line, &why);
  if (name.empty()) {
    dos::print_msg(err, kMsgBadSetting, line.c_str(), why.c_str());
    return 1;
  }
  std::string path = dir + "/config";
  std::string text;
  // A failed read ends here, before anything is written, so the settings already there are not
  // lost.
  if (!read_file(path, &text, nullptr, dir, err)) return 1;
  std::string result;
  bool replaced = false;
  // The new line takes the place of the first one with the same name and later duplicates are
  // dropped: setting late 5 over late 1, stopped 2, late 3 leaves late 5, stopped 2. Lines without
  // a name cannot match, because `name` is not empty here, and are copied.
  for_each_line(text, [&](size_t, std::string_view l) {
    if (setting_name(l, nullptr) == name) {
      if (!replaced) result += line + "\n";
      replaced = true;
    } else {
      result += std::string(l) + "\n";
    }
    return true;
  });
  if (!replaced) result += line + "\n";
  if (!replace_file(path, result)) {
    dos::print_msg(err, kMsgCannotWrite, path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int board_tool_main(int argc, char** argv, FILE* out, FILE* err) {
  std::string_view cmd = argc >= 2 ? argv[1] : "";
  // Negative or 0 without a folder argument, so argv[2] is read only when it exists.
  int n = argc - 2;  // arguments after the command
  if (n >= 1) {
    std::string dir = argv[2];
    if (cmd == "init" && n == 1) return cmd_init(dir, err);
    if (cmd == "dump" && n == 3) return cmd_dump(dir, argv[3], argv[4], out, err);
    if (cmd == "log" && n == 1) return cmd_log(dir, out, err);
    if (cmd == "result" && n == 1) return cmd_result(dir, out, err);
    // For `set DIR late 5` argc is 5 and n is 3, so two words are passed, starting at argv[3].
    if (cmd == "set" && n >= 2) return cmd_set(dir, n - 1, argv + 3, err);
  }
  dos::print_msg(err, "%s", kMsgUsage);
  return 1;
}

}  // namespace board
