/*
 * Turns chart text into entries of the process's one table and writes that table back as text.
 * read_timechart loads the whole file, cuts it into tokens and treats a dot followed by a letter
 * as a keyword; other tokens go to parse_picture_entry as picture names. The wait and speed
 * keywords store no entry: they set running values that later entries copy, and write_timechart
 * puts them out again where they change. base_dir has to be set before a relative picture name is
 * parsed, since it is joined to the name there.
 */
#include "movieconv/timechart.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "movieconv/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/outfile.h"
#include "platform/dos/textout.h"

namespace movieconv {

Timechart& timechart() {
  static Timechart t;
  return t;
}

namespace {

bool is_blank(int c) { return c == 0x00 || c == 0x20 || c == '\t' || c == '\r' || c == '\n'; }
// The test for 0 is needed because strchr would find the terminator, and the test for c >= 0 keeps
// the end-of-input value -1 out of the search.
bool is_single(int c) { return c == 0x1A || (c >= 0 && std::strchr("(){}[]", c) != nullptr && c != 0); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ends_with_ci(const std::string& name, const char* ext) {
  size_t n = std::strlen(ext);
  // A name that is nothing but the extension does not match, so stripping never leaves an empty
  // name: "A.BMP" matches, ".BMP" does not.
  return name.size() > 4 && name.size() >= n && dos::iequals(std::string_view(name).substr(name.size() - n), ext);
}

bool three_digits_before(std::string_view name, size_t end) {
  return end >= 3 && is_digit(name[end - 1]) && is_digit(name[end - 2]) && is_digit(name[end - 3]);
}
int three_digit_value(std::string_view name, size_t end) {
  return (name[end - 3] - '0') * 100 + (name[end - 2] - '0') * 10 + (name[end - 1] - '0');
}

constexpr int32_t kFrameNumberMax = 32767;

// Decimal digits (no sign) at the input position: their value (growing no further once
// beyond kFrameNumberMax) and the digits as written.
int32_t read_digits(TchInput& in, std::string& digits) {
  int32_t v = 0;
  digits.clear();
  while (is_digit(in.peek())) {
    int d = in.get() - '0';
    digits.push_back(char('0' + d));
    // The value stops growing after it passes the limit, so it stays below 327680 and cannot
    // overflow. "99999999" stops at 99999, while the remaining digits are still consumed and kept
    // for the message.
    if (v <= kFrameNumberMax) v = v * 10 + d;
  }
  return v;
}

// A frame number of a range, refused with a message when its field cannot hold it.
bool frame_number(TchInput& in, int16_t& out) {
  std::string digits;
  // No digits at all read as 0, so the range "[-5]" runs from 0 to 5.
  int32_t v = read_digits(in, digits);
  if (v > kFrameNumberMax) {
    dos::print_msg(stderr, msg::kNumberOutOfRange, 0L, long(kFrameNumberMax), digits.c_str());
    return false;
  }
  out = static_cast<int16_t>(v);
  return true;
}

// The number after a keyword, refused with a message when its 16-bit field cannot hold it.
bool keyword_number(const std::string& keyword, const std::string& token, int16_t& out) {
  // tch_long saturates at 32 bits, so even a very long number still lands outside the 16-bit range
  // and is refused. A token without digits gives 0.
  int32_t v = tch_long(token);
  if (v < INT16_MIN || v > INT16_MAX) {
    dos::print_msg(stderr, msg::kNumberOutOfRange, long(INT16_MIN), long(INT16_MAX), (keyword + " " + token).c_str());
    return false;
  }
  out = static_cast<int16_t>(v);
  return true;
}

// A name absolute on its own: a separator first, or a drive.
bool is_absolute(std::string_view token) {
  return (!token.empty() && (token[0] == '\\' || token[0] == '/')) || (token.size() >= 2 && token[1] == ':');
}

std::string base_dir_of(std::string_view name) {
  size_t sep = dos::last_path_separator(name);  // a Shift-JIS trail byte 0x5C is no separator
  // The separator stays on the folder, so a name can be appended directly: "C:\MOV\A.TCH" gives
  // "C:\MOV\". With a drive alone, "C:A.TCH" gives "C:".
  if (sep != std::string_view::npos) return std::string(name.substr(0, sep + 1));
  if (name.size() >= 2 && name[1] == ':') return std::string(name.substr(0, 2));
  return {};
}

bool fits_name(const std::string& name) {
  if (name.size() <= kNameMax) return true;
  dos::print_msg(stderr, msg::kNameTooLong, name.c_str());
  return false;
}

bool keyword_is(const std::string& token, const char* word) { return dos::iequals(token, word); }

// Skips blanks and comments inside a range; false only when the input has ended (a
// range may close with the input's very last byte).
bool skip_in_range(TchInput& in) {
  tch_skip_space(in);
  return in.peek() >= 0;
}

}  // namespace

int tch_skip_space(TchInput& in) {
  for (;;) {
    int c = in.peek();
    if (c < 0) return -1;
    if (is_blank(c)) {
      in.skip(1);
      continue;
    }
    if (c == '/' && in.peek(1) == '*') {
      in.skip(2);
      for (;;) {
        int d = in.get();
        if (d < 0) return -1;
        if (d == '*' && in.peek() == '/') {
          in.skip(1);
          break;
        }
      }
      continue;
    }
    return in.peek(1) < 0 ? -1 : c;
  }
}

int tch_read_token(std::string& token, TchInput& in) {
  token.clear();
  if (tch_skip_space(in) < 0) return -1;
  int c = in.get();
  token.push_back(static_cast<char>(c));
  if (is_single(c)) return c;
  for (;;) {
    int d = in.peek();
    if (d < 0) return -1;  // a token needs a byte after it
    if (d <= 0x20 || is_single(d) || (d == '/' && in.peek(1) == '*')) return d;
    token.push_back(static_cast<char>(in.get()));
  }
}

int32_t tch_read_be16(TchInput& in) {
  int hi = in.get();
  if (hi < 0) return -1;
  int lo = in.get();
  if (lo < 0) return -1;
  // The result lies in 0 to 65535, which keeps -1 free as the failure value.
  return hi << 8 | lo;
}

size_t strip_bmp_ext(std::string& name) {
  if (ends_with_ci(name, ".BMP")) name.resize(name.size() - 4);
  return name.size();
}

size_t strip_tch_ext(std::string& name) {
  if (ends_with_ci(name, ".TCH")) name.resize(name.size() - 4);
  return name.size();
}

void add_tch_ext(std::string& name) {
  if (!ends_with_ci(name, ".TCH")) name += ".TCH";
}

int cut_frame_number(std::string& name) {
  strip_bmp_ext(name);
  // A name of digits alone keeps them, so something is left to call the picture: "PIC012.BMP"
  // becomes "PIC" with 12, but "012" stays whole and gives 0.
  if (name.size() > 3 && three_digits_before(name, name.size())) {
    int v = three_digit_value(name, name.size());
    name.resize(name.size() - 3);
    return v;
  }
  return 0;
}

int frame_number_of(std::string_view name) {
  size_t end = name.size();
  if (end > 4 && dos::iequals(name.substr(end - 4), ".BMP")) end -= 4;
  // Unlike cut_frame_number, this accepts a name of three digits alone: "012" gives 12.
  return three_digits_before(name, end) ? three_digit_value(name, end) : 0;
}

int insert_entry(const TimechartEntry& entry, int index) {
  Timechart& t = timechart();
  if (index < 0 || index > t.count || t.count == kTimechartEntries) return 0;
  // Shifting from the end downward moves each entry before its slot is overwritten. The shift
  // comes before the copy, so entry must not refer to a table slot at or after index.
  for (int i = t.count; i > index; --i) t.table[size_t(i)] = std::move(t.table[size_t(i - 1)]);
  t.table[size_t(index)] = entry;
  ++t.count;
  return 1;
}

int delete_entry(int index) {
  Timechart& t = timechart();
  if (index < 0 || index >= t.count) return 0;
  for (int i = index; i + 1 < t.count; ++i) t.table[size_t(i)] = std::move(t.table[size_t(i + 1)]);
  --t.count;
  // Clears the slot that fell out of use, so no old name stays behind the end of the table.
  t.table[size_t(t.count)] = TimechartEntry{};
  return 1;
}

int32_t tch_long(std::string_view token) {
  // As a 32-bit strtol: leading white space, optional sign, digits, saturating at the
  // long's range.
  size_t i = 0;
  while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  int64_t v = 0;
  for (; i < token.size() && is_digit(token[i]); ++i) {
    v = v * 10 + (token[i] - '0');
    // The clamp is one above INT32_MAX so that the lowest negative value can be reached:
    // "-9999999999" stops at 2147483648 and becomes -2147483648. The positive case is brought down
    // to 2147483647 below.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

int16_t tch_number(std::string_view token) {
  // Wraps instead of refusing, unlike keyword_number: "40000" gives -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(tch_long(token)) & 0xFFFF));
}

int parse_picture_entry(TimechartEntry& entry, const std::string& token, int index, TchInput& in) {
  Timechart& t = timechart();
  std::string path = is_absolute(token) ? token : t.base_dir + token;
  // Blanks and comments may stand between the name and its bracket, so "PIC [1-5]" is still a
  // range.
  tch_skip_space(in);
  int c = in.get();
  if (c == '[') {
    if (!skip_in_range(in)) return 0;
    if (!frame_number(in, entry.first)) return -1;
    if (!skip_in_range(in)) return 0;
    if (in.peek() == '-') {
      in.get();
      if (!skip_in_range(in)) return 0;
      if (!frame_number(in, entry.last)) return -1;
    } else {
      entry.last = entry.first;
    }
    // The order of the two numbers gives the direction; a single frame counts as upward.
    entry.step = entry.first > entry.last ? -1 : 1;
    if (!skip_in_range(in)) return 0;
    if (in.peek() == ':') {
      in.get();
      int16_t n = 0;
      if (!frame_number(in, n)) return -1;
      // The number after the colon scales the step and keeps its sign: "[10-2:4]" gives first 10,
      // last 2 and step -4. A 0 leaves the step at 1 or -1.
      if (n > 0) entry.step = static_cast<int16_t>(entry.step * n);
    }
    // Whatever else stands before the closing bracket is passed over.
    for (;;) {
      int d = in.get();
      if (d < 0) return 0;
      if (d == ']') break;
    }
  } else {
    // At the end of the input get took nothing, so stepping back then would hand out the last byte
    // a second time.
    if (c >= 0) in.unget();
    int n = cut_frame_number(path);
    entry.first = entry.last = static_cast<int16_t>(n);
  }
  // The length is tested after base_dir was joined on, so the limit covers the whole path.
  if (!fits_name(path)) return -1;
  entry.name = std::move(path);
  if (insert_entry(entry, index)) return 1;
  if (t.count == kTimechartEntries) dos::print_msg(stderr, msg::kTooManyEntries, kTimechartEntries);
  return -1;
}

int load_timechart(std::string_view name) {
  Timechart& t = timechart();
  for (int i = 0; i < t.count; ++i) t.table[size_t(i)] = TimechartEntry{};
  t.count = 0;
  if (read_timechart(name, 0)) return 1;
  // A refused chart is not used in part.
  for (int i = 0; i < t.count; ++i) t.table[size_t(i)] = TimechartEntry{};
  t.count = 0;
  return 0;
}

// Entries go in from first_index on, and those already there move up behind them. Each call starts
// again with a wait of 1 and a speed of 2, and replaces base_dir even when the file then fails to
// open.
int read_timechart(std::string_view name, int first_index) {
  Timechart& t = timechart();
  int16_t wait = 1, speed = 2;
  if (name.size() > kNameMax) {
    dos::print_msg(stderr, msg::kNameTooLong, std::string(name).c_str());
    return 0;
  }
  t.base_dir = base_dir_of(name);
  std::string file_name(name);
  add_tch_ext(file_name);
  FILE* fp = dos::open_existing(file_name, "rb");
  if (!fp) {
    dos::print_msg(stdout, msg::kCannotOpen, file_name.c_str());
    return 0;
  }
  std::string bytes;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
  std::fclose(fp);
  TchInput in(std::move(bytes));

  int index = first_index;
  // Stores an entry; false (with a message) when the table is full.
  auto store = [&](const TimechartEntry& e) {
    if (insert_entry(e, index)) {
      ++index;
      return true;
    }
    dos::print_msg(stderr, msg::kTooManyEntries, kTimechartEntries);
    return false;
  };
  auto entry_of = [&](int16_t kind) {
    TimechartEntry e;
    e.kind = kind;
    e.wait = wait;
    e.speed = speed;
    return e;
  };
  std::string token, arg;
  while (tch_read_token(token, in) >= 0) {
    // The letter is required so that relative names such as "..\PIC" or ".\PIC" are taken as
    // pictures.
    if (token.size() >= 2 && token[0] == '.' && is_letter(static_cast<unsigned char>(token[1]))) {
      bool voice_digit = token.size() >= 3 && (token[1] == 'v' || token[1] == 'V') &&
                         is_digit(static_cast<unsigned char>(token[2]));
      if (keyword_is(token, ".timechart")) {
      } else if (keyword_is(token, ".endchart")) {
        return 1;
      } else if (keyword_is(token, ".voice") || voice_digit) {
        int16_t channel = 4;
        // ".v2" selects channel 2; ".voice" and digits above 3 keep channel 4.
        if (voice_digit && token[2] <= '3') channel = static_cast<int16_t>(token[2] - '0');
        // An argument cut off by the end of the input ends the reading as a success, with the
        // entries stored so far.
        if (tch_read_token(arg, in) < 0) return 1;
        if (!fits_name(arg)) return 0;
        TimechartEntry e = entry_of(ENTRY_VOICE);
        e.first = channel;
        e.name = arg;
        if (!store(e)) return 0;
      } else if (keyword_is(token, ".rep")) {
        if (tch_read_token(arg, in) < 0) return 1;
        int16_t count = 0;
        if (!keyword_number(token, arg, count)) return 0;
        if (count != 0) {
          TimechartEntry e = entry_of(ENTRY_REP);
          e.first = count;
          if (!store(e)) return 0;
        }
      } else if (keyword_is(token, ".endrep")) {
        if (!store(entry_of(ENTRY_ENDREP))) return 0;
      } else if (keyword_is(token, ".opm")) {
        // The argument is read and dropped; left in the input, it would be taken for a picture
        // name.
        if (tch_read_token(arg, in) < 0) return 1;
      } else if (keyword_is(token, ".wait") || keyword_is(token, ".speed")) {
        bool is_wait = keyword_is(token, ".wait");
        if (tch_read_token(arg, in) < 0) return 1;
        int16_t v = 0;
        if (!keyword_number(token, arg, v)) return 0;
        // A 0 is ignored and the earlier value stays in force.
        if (v != 0) (is_wait ? wait : speed) = v;
      }
      continue;
    }
    TimechartEntry e = entry_of(ENTRY_PICTURE);
    e.step = 1;
    int stored = parse_picture_entry(e, token, index, in);
    // A result of 0 leaves index alone, and since the input is then used up, the next token read
    // ends the loop.
    if (stored < 0) return 0;
    if (stored > 0) ++index;
  }
  return 1;
}

int write_timechart(std::string_view name) {
  Timechart& t = timechart();
  std::string file_name(name);
  add_tch_ext(file_name);
  dos::OutputFile out;
  if (!out.open(file_name)) {
    dos::print_msg(stdout, msg::kCannotOpen, file_name.c_str());
    return 0;
  }
  FILE* fp = out.stream();
  std::fputs(".timechart\n", fp);
  // These must equal the starting values in read_timechart, because a first entry that matches
  // them gets no .speed or .wait line.
  int speed = 2, wait = 1;
  for (int i = 0; i < t.count; ++i) {
    const TimechartEntry& e = t.table[size_t(i)];
    if (e.speed != speed) std::fprintf(fp, ".speed %d\n", speed = e.speed);
    if (e.wait != wait) std::fprintf(fp, ".wait %d\n", wait = e.wait);
    switch (e.kind) {
      case ENTRY_VOICE: std::fprintf(fp, ".v%1d %s\n", e.first, e.name.c_str()); break;
      case ENTRY_PICTURE:
        // Zero for both numbers means a bare name. Otherwise first and last of 5 give "PIC005",
        // and 1 and 10 give "PIC[1-10]".
        if (e.first == 0 && e.last == 0) std::fprintf(fp, "\t%s\n", e.name.c_str());
        else if (e.first == e.last) std::fprintf(fp, "\t%s%03d\n", e.name.c_str(), e.first);
        else std::fprintf(fp, "\t%s[%d-%d]\n", e.name.c_str(), e.first, e.last);
        break;
      case ENTRY_REP: std::fprintf(fp, ".rep %d\n", e.first); break;
      case ENTRY_ENDREP: std::fputs(".endrep\n", fp); break;
      default: break;
    }
  }
  if (wait != 1) std::fprintf(fp, ".wait %d\n", 1);
  if (speed != 2) std::fprintf(fp, ".speed %d\n", 2);
  std::fputs(".endchart\n", fp);
  // A stream error skips the commit, so output known to be incomplete is not committed.
  if (std::ferror(fp) || !out.commit()) {
    dos::print_msg(stdout, msg::kCannotOpen, file_name.c_str());
    return 0;
  }
  return 1;
}

}  // namespace movieconv
