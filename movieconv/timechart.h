// The timechart: a text script (TCH) listing a movie's pictures in playing order, read
// into one table of at most 256 entries. Also the table's insert and delete, the name
// functions that split a frame number off a picture name, and the writer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/files.h"

namespace movieconv {

enum EntryKind : int16_t { ENTRY_VOICE = 0, ENTRY_PICTURE = 2, ENTRY_REP = 3, ENTRY_ENDREP = 4 };

// The longest name kelvane takes: a timechart name, an entry's or a voice's name, a
// picture file name. Names live only in memory, messages and text files, so the system's
// limit is the only one; a longer name is refused, never cut.
inline constexpr size_t kNameMax = dos::kPathMax;
inline constexpr int kTimechartEntries = 256;

struct TimechartEntry {
  std::string name;  // picture: base path, folder included; voice: file name as written
  int16_t kind = ENTRY_PICTURE;
  int16_t wait = 1;   // frames each picture is held
  int16_t speed = 2;  // display periods per frame
  int16_t first = 0;  // picture: first frame number; voice: channel; repeat: count
  int16_t last = 0;   // picture: last frame number
  int16_t step = 1;   // picture: signed frame-number step
  bool operator==(const TimechartEntry&) const = default;
};

// The process's timechart.
struct Timechart {
  std::array<TimechartEntry, kTimechartEntries> table;
  int count = 0;
  std::string base_dir;  // prefixed to relative picture names
};
Timechart& timechart();

// The bytes of an open timechart file with a read position.
class TchInput {
 public:
  explicit TchInput(std::string bytes) : bytes_(std::move(bytes)) {}
  // The byte `ahead` places past the position, -1 past the end.
  int peek(size_t ahead = 0) const {
    return pos_ + ahead < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_ + ahead]) : -1;
  }
  int get() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
  void unget() {
    if (pos_ > 0) --pos_;
  }
  void skip(size_t n) { pos_ = pos_ + n < bytes_.size() ? pos_ + n : bytes_.size(); }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// Tokeniser. tch_skip_space leaves the input at the next byte that is neither blank nor
// in a comment: -1 when the input ends first or that byte is its last, else the byte.
int tch_skip_space(TchInput& in);
// Reads one token into `token`: the byte that ended it (the token itself for the
// one-byte tokens), or -1 at the end of the input (a token needs a byte after it).
int tch_read_token(std::string& token, TchInput& in);
// The next two bytes, first byte high; -1 when fewer than two remain.
int32_t tch_read_be16(TchInput& in);

// Name functions.
size_t strip_bmp_ext(std::string& name);  // drops a trailing ".BMP" (any case) from names longer than 4
size_t strip_tch_ext(std::string& name);  // the same for ".TCH"
void add_tch_ext(std::string& name);      // appends ".TCH" unless it is there already
int cut_frame_number(std::string& name);  // drops ".BMP", then cuts 3 trailing digits: their value or 0
int frame_number_of(std::string_view name);  // the 3 digits at the end or before ".BMP"; 0 when none

// Table operations; 1 done, 0 refused (nothing changed).
int insert_entry(const TimechartEntry& entry, int index);
int delete_entry(int index);

// The token's leading decimal value as a 32-bit long reads it (saturating at its range),
// and the low 16 bits of that.
int32_t tch_long(std::string_view token);
int16_t tch_number(std::string_view token);

// Reader. load_timechart empties the table and reads the file; 1 read, 0 not opened
// ("cannot open %s" on the standard output) or refused with a message on the standard
// error: a name longer than kNameMax, a number that does not fit its 16-bit field, more
// entries than the table holds. A refused chart leaves the table empty.
int load_timechart(std::string_view name);
int read_timechart(std::string_view name, int first_index);
// Completes a picture entry from its token and what follows it (a range in brackets)
// and stores it at `index`: 1 stored, 0 when the input ended inside a range (nothing
// stored), -1 refused with a message (the name is too long, a frame number is beyond
// 32767, the table is full).
int parse_picture_entry(TimechartEntry& entry, const std::string& token, int index, TchInput& in);

// Writes the table as TCH text; 1 written, 0 when the file cannot be created.
int write_timechart(std::string_view name);

}  // namespace movieconv
