/*
 * Turns the command line into a program state, then converts the frame file to an AFM file frame
 * by frame. Setup must come before conversion: it settles the file names and scales, refuses an
 * unusable output, opens the frame file and fills the object table that numbers the placements.
 * The frame file is read once or twice, depending on whether AGC arguments already name the
 * objects. Setup, conversion and the exit path share one open flag for it, and failures leave
 * through the toolkit's error exit or the DOS layer's exit.
 */
#include "motionconv/pindrel.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "motionconv/afm_file.h"
#include "motionconv/messages.h"
#include "motionconv/motion_record.h"
#include "motionconv/object_table.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/outfile.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/cmdline.h"
#include "toolkit/framread.h"
#include "toolkit/scanner.h"
#include "toolkit/usage.h"

namespace motionconv {

namespace {

// Whether the frame file is open, so that every way out of the run closes it.
struct FrameFileGuard {
  bool open = false;
  // Clearing the flag makes a second call harmless, which matters because both convert_file and
  // the exit path of pindrel_main close the file.
  void close() {
    if (open) toolkit::frame_close();
    open = false;
  }
};

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && dos::iequals(text.substr(0, prefix.size()), prefix);
}

// The value of a scale option: after the prefix and an optional '='; a finite number
// greater than 0, else the command-line error.
double scale_value(std::string_view rest) {
  // One '=' is dropped, so "--scale-zoom=2" and "--scale-zoom2" both give 2.
  if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
  std::string text(rest);
  const char* start = text.c_str();
  char* end = nullptr;
  double v = std::strtod(start, &end);
  // The test is written as !(v > 0) so that a NaN, which fails every comparison, is refused
  // together with zero and negative numbers.
  if (end == start || !(v > 0) || !std::isfinite(v)) toolkit::error_exit(0, msg::bad_option);
  return v;
}

void open_frame_file(const std::string& name, FrameFileGuard& guard) {
  if (!toolkit::frame_open(name.c_str())) toolkit::error_exit(1);
  guard.open = true;
}

// First pass: every object name of the frame file, in the order of first use. Each
// frame's placements go back to the arena at once, so a long scene never fills it.
std::vector<std::string> collect_frame_names() {
  toolkit::ArenaMark mark = toolkit::alloc_mark();
  int16_t count = 0;
  char** names = nullptr;
  while (!scan_eof) {
    int16_t n = 0;
    char** table = nullptr;
    if (toolkit::read_frame_names(&n, &table)) {
      // Each successful read replaces the table and count, so the list below is built from what
      // the last such read returned; a file without frames leaves names null and gives an empty
      // list.
      count = n;
      names = table;
    }
    toolkit::alloc_release(mark);
  }
  std::vector<std::string> list;
  for (int16_t i = 0; i < count && names; ++i) list.emplace_back(names[i]);
  return list;
}

// An output failure: the file's name and the system's reason (errno of the failed call,
// taken before anything else can change it), then the closing line and exit code 1.
[[noreturn]] void output_failed(const char* message, const std::string& name, int err) {
  // The callers set errno to 0 before the failing call, so 0 here means the system gave no reason
  // and strerror would have nothing useful to say.
  if (err != 0)
    dos::print_msg(stderr, message, name.c_str(), std::strerror(err));
  else
    dos::print_msg(stderr, message, name.c_str(), dos::encode_text(msg::reason_unknown).c_str());
  toolkit::error_exit(1);
}

// Before anything is read or written: an existing output that is no regular file, or
// that is one of the inputs (the frame file, the scale file), is refused.
void refuse_unusable_output(const std::string& output, const std::vector<std::string>& inputs) {
  if (!dos::output_kind_ok(output)) {
    dos::print_msg(stderr, msg::output_not_regular, output.c_str());
    toolkit::error_exit(1);
  }
  if (const std::string* input = dos::input_replaced_by(output, inputs)) {
    dos::print_msg(stderr, msg::output_is_input, output.c_str(), input->c_str());
    toolkit::error_exit(1);
  }
}

FrameFileGuard& frame_file() {
  static FrameFileGuard guard;
  return guard;
}

}  // namespace

PindrelState& pindrel_state() {
  static PindrelState state;
  return state;
}

void pindrel_parse_option(const char* argument) {
  PindrelState& st = pindrel_state();
  std::string_view arg(argument);
  if (dos::iequals(arg, "--debug")) {
    st.scales.debug = true;
    dos::print_text(stderr, msg::debug_on);
    return;
  }
  if (starts_with_nocase(arg, "--scale-frame")) {
    double v = scale_value(arg.substr(13));
    // Stored as a reciprocal, unlike the other two scales: "--scale-frame=1000" gives 0.001. Any
    // one of the three options turns automatic scaling off for the whole run, so the scales not
    // given keep the values already in st.scales.
    st.scales.scale_frame = 1 / v;
    st.scales.automatic = false;
    dos::print_msg(stderr, msg::scale_frame_set, v);
    return;
  }
  if (starts_with_nocase(arg, "--scale-pers")) {
    double v = scale_value(arg.substr(12));
    st.scales.scale_pers = v;
    st.scales.automatic = false;
    dos::print_msg(stderr, msg::scale_pers_set, v);
    return;
  }
  if (starts_with_nocase(arg, "--scale-zoom")) {
    double v = scale_value(arg.substr(12));
    st.scales.scale_zoom = v;
    st.scales.automatic = false;
    dos::print_msg(stderr, msg::scale_zoom_set, v);
    return;
  }
  // The long options are matched first. An unknown one has '-' as its second character, matches no
  // letter below and ends in the error; so does a lone "-", through the zero.
  char letter = arg.size() > 1 ? arg[1] : '\0';
  if (letter == 'o' || letter == 'O') {
    if (!toolkit::names_output_file(arg.substr(2))) toolkit::error_exit(0, msg::bad_option);
    st.output_name = toolkit::replace_ext(arg.substr(2), ".AFM");
    return;
  }
  if (letter == 'z' || letter == 'Z') {
    st.scale_file_name = std::string(arg.substr(2));
    dos::print_msg(stderr, msg::scale_file_set, st.scale_file_name.c_str());
    return;
  }
  if (letter == '?') {
    dos::print_text(stdout, msg::help_echo);
    toolkit::print_usage();
  }
  toolkit::error_exit(0, msg::bad_option);
}

void pindrel_setup_inputs(int argc, char** argv) {
  PindrelState& st = pindrel_state();
  toolkit::set_names_pool_size(toolkit::NAMES_POOL_DEFAULT);
  toolkit::expand_args(argc, argv, toolkit::EXT_TABLE_SIZE, toolkit::ext_table);
  if (argc <= 1) {
    dos::print_text(stdout, msg::no_arg);
    toolkit::print_usage();
  }

  // An empty name after the option pass is what tells the code below that no 'o' option was given
  // and the frame file's name must be used.
  st.output_name.clear();
  for (uint16_t& c : st.ext_count) c = 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // Options are carried out in this first pass wherever they stand among the file names, and a
    // repeated one overrides the earlier value.
    if (dos::is_option(argv[i])) {
      pindrel_parse_option(argv[i]);
      continue;
    }
    args.emplace_back(argv[i]);
  }

  bool have_frame = false;
  st.agc_objects.clear();
  for (const std::string& a : args) {
    if (a.empty()) continue;
    int ext = toolkit::lookup_ext(a);
    if (ext < 0) {
      dos::print_msg(stdout, msg::illegal_ext, a.c_str());
      toolkit::print_usage();
    }
    if (ext == toolkit::EXT_FRM) {
      // The first frame file counts; further ones are passed over and do not reach ext_count.
      if (!have_frame) st.frame_file_name = a;
      have_frame = true;
      continue;
    }
    ++st.ext_count[ext];
    if (ext == toolkit::EXT_AGC)
      st.agc_objects.push_back(toolkit::file_part(toolkit::replace_ext(a, "")));
  }
  dos::print_msg(stderr, "\n");
  if (!have_frame) toolkit::error_exit(0, msg::no_frame_file);
  if (st.output_name.empty()) st.output_name = toolkit::replace_ext(st.frame_file_name, ".AFM");
  std::vector<std::string> inputs = toolkit::arg_pool().response_files;
  inputs.push_back(st.frame_file_name);
  inputs.push_back(st.scale_file_name);
  // This has to precede the opening of the output in convert_file, and it needs the final output
  // name, so it follows the default chosen above.
  refuse_unusable_output(st.output_name, inputs);

  toolkit::alloc_init(PINDREL_ARENA_SIZE);
  dos::print_text(stderr, msg::reading_frame_file);
  dos::print_msg(stderr, msg::name_line, st.frame_file_name.c_str());
  FrameFileGuard& guard = frame_file();
  open_frame_file(st.frame_file_name, guard);

  ObjectTable& table = object_table();
  if (!st.agc_objects.empty()) {
    set_object_list(table, st.agc_objects);
  } else {
    set_object_list(table, collect_frame_names());
    // Collecting the names has read the file to its end, so it is closed and opened again for
    // convert_file to start at the first frame.
    guard.close();
    open_frame_file(st.frame_file_name, guard);
  }
  // Comes after the list is set, because the scale file fills in entries that already exist, found
  // by name.
  read_scale_file(table, st.scale_file_name);
}

void convert_file() {
  PindrelState& st = pindrel_state();
  const ObjectTable& table = object_table();
  dos::OutputFile out;
  errno = 0;
  if (!open_afm(out, st.output_name)) output_failed(msg::cannot_open, st.output_name, errno);
  long start = out.tell();
  errno = 0;
  // Zeros hold the header's place; the total size and frame count are known only after the last
  // frame, when the header is written again at start.
  if (!write_afm_header(out, 0, 0)) output_failed(msg::write_failed, st.output_name, errno);

  auto record = std::make_unique<Afm8>();
  toolkit::ArenaMark mark = toolkit::alloc_mark();
  PassLight light;
  uint32_t total = 0, frames = 0;
  while (!scan_eof) {
    int16_t count = 0;
    char** names = nullptr;
    const toolkit::FrameData* frame = toolkit::read_frame_names(&count, &names);
    // A frame that cannot be read ends the run here, whereas the name-collecting pass goes on to
    // the next one.
    if (!frame) dos::exit_program(1);
    int index = static_cast<int>(frames);
    if (!camera_usable(*frame)) {
      dos::print_msg(stderr, msg::bad_view_factor, index);
      toolkit::error_exit(1);
    }
    // Must run before convert_frame, so that the frame is converted with its own light if it has
    // one.
    light.update(*frame);
    convert_frame(*record, *frame, st.scales, table, light, index);
    errno = 0;
    if (!write_afm_frame(out, *record)) output_failed(msg::write_failed, st.output_name, errno);
    if (st.scales.debug) {
      dos::print_msg(stdout, "/*** frame %3d ***/\n", index);
      dump_afm_frame(stdout, *record);
    }
    // The size field leaves out the record's head, which is added here. A frame without objects
    // has size 108 and one with a single object 164, so these two add 272 plus twice
    // AFM_HEAD_SIZE.
    total += record->head.size + AFM_HEAD_SIZE;
    // Released only now, since the frame's data is in use until its record has been filled.
    toolkit::alloc_release(mark);
    ++frames;
  }

  errno = 0;
  out.seek(start);
  write_afm_header(out, total, frames);
  if (!out.commit()) output_failed(msg::write_failed, st.output_name, errno);
  frame_file().close();
}

int pindrel_main(int argc, char** argv) {
  static const std::span<const char* const> usage(msg::usage_lines);
  toolkit::set_usage_lines(usage);
  if (argc <= 1) toolkit::print_usage();
  // The destructor closes the frame file when the function is left by return or by an exception;
  // after a full conversion it finds the flag already cleared.
  struct CloseOnExit {
    ~CloseOnExit() { frame_file().close(); }
  } close_on_exit;
  pindrel_setup_inputs(argc, argv);
  convert_file();
  return 0;
}

}  // namespace motionconv
