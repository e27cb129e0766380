/*
 * Turns the command line into a prepared TarvockRun and hands it to one of three converters.
 * Arguments are expanded, options applied and completed, and the remaining names sorted by
 * extension; from these come the output names, which are checked before the inputs are read. The
 * run structure carries settings and inputs from the setup to the converter. A frame file opened
 * during the setup stays open until the converter has returned.
 */
#include "modelconv/tarvock.h"

#include <string>
#include <vector>

#include "modelconv/agc_conv.h"
#include "modelconv/agd_conv.h"
#include "modelconv/messages.h"
#include "modelconv/output_errors.h"
#include "modelconv/preview.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/atrread.h"
#include "toolkit/cmdline.h"
#include "toolkit/framread.h"
#include "toolkit/objread.h"

namespace modelconv {
namespace {

// Extensions that wildcard matches may have: the first four of the table.
constexpr int WILDCARD_EXTENSIONS = 4;

struct FileArguments {
  std::vector<std::string> atr;
  std::vector<std::string> suf;
  std::string frame;  // the first frame file; later ones are ignored
};

// Keeps command-line order within each list, which matters because the last ATR or SUF name can
// become the output name. PIC, COL, AGC and AFM names are accepted and dropped; an extension
// outside the cases ends in the usage text.
FileArguments classify_arguments(const std::vector<const char*>& files) {
  FileArguments a;
  for (const char* name : files) {
    switch (toolkit::lookup_ext(name)) {
      case toolkit::EXT_ATR:
        a.atr.emplace_back(name);
        break;
      case toolkit::EXT_SUF:
        a.suf.emplace_back(name);
        break;
      case toolkit::EXT_FRM:
      case toolkit::EXT_FSC:
        if (a.frame.empty()) a.frame = name;
        break;
      case toolkit::EXT_PIC:
      case toolkit::EXT_COL:
      case toolkit::EXT_AGC:
      case toolkit::EXT_AFM:
        break;
      default:
        dos::print_msg(stdout, msg::ILLEGAL_EXT, name);
        toolkit::print_usage();
    }
  }
  return a;
}

// The files the run writes: the palette alone, or the geometry; an AGC run also the
// scale file. The preview writes none.
std::vector<RunOutput> run_outputs(const TarvockRun& run) {
  const TarvockSettings& s = run.settings;
  if (s.preview_on) return {};
  std::vector<RunOutput> outputs = {{run.inputs.palette_only ? s.palette_name : s.geometry_name}};
  if (s.output_format != OUTPUT_AGD && !s.scale_file_name.empty()) outputs.push_back({s.scale_file_name, true});
  return outputs;
}

// Response files count as inputs too, so the output check also sees their names.
std::vector<std::string> run_inputs(const FileArguments& files) {
  std::vector<std::string> inputs = files.atr;
  inputs.insert(inputs.end(), files.suf.begin(), files.suf.end());
  if (!files.frame.empty()) inputs.push_back(files.frame);
  const std::vector<std::string>& responses = toolkit::arg_pool().response_files;
  inputs.insert(inputs.end(), responses.begin(), responses.end());
  return inputs;
}

void read_inputs(TarvockRun& run, const FileArguments& files) {
  toolkit::alloc_init(toolkit::ARENA_SIZE_TARVOCK);

  dos::print_msg(stderr, msg::READING_ATR);
  for (const std::string& name : files.atr) {
    dos::print_msg(stderr, msg::NAME_LINE, name.c_str());
    // The list so far goes into each call and the result replaces it, so one list grows over all
    // files.
    run.inputs.atr_list = toolkit::read_atr(name.c_str(), run.inputs.atr_list);
    if (!run.inputs.atr_list) toolkit::error_exit(1);
  }
  if (!files.suf.empty()) {
    dos::print_msg(stderr, msg::READING_SUF);
    for (const std::string& name : files.suf) {
      dos::print_msg(stderr, msg::NAME_LINE, name.c_str());
      run.inputs.suf_list = toolkit::read_suf(name.c_str(), run.inputs.suf_list);
      if (!run.inputs.suf_list) toolkit::error_exit(1);
    }
    // Binding waits until both lists are complete, so a polygon can use an attribute from any of
    // the ATR files. A palette-only run has no polygons and skips it.
    if (!toolkit::bind_poly_atr(run.inputs.suf_list, run.inputs.atr_list)) {
      dos::print_msg(stdout, "\n");  // the binding message ends without a line feed
      dos::exit_program(1);
    }
  }
  if (run.inputs.frame_given) {
    dos::print_msg(stderr, msg::READING_FRAME);
    dos::print_msg(stderr, msg::NAME_LINE, files.frame.c_str());
    if (!toolkit::frame_open(files.frame.c_str())) toolkit::error_exit(1);
  }
}

}  // namespace

void tarvock_setup_inputs(TarvockRun& run, int argc, char** argv) {
  toolkit::set_names_pool_size(toolkit::NAMES_POOL_TARVOCK);
  toolkit::expand_args(argc, argv, WILDCARD_EXTENSIONS, toolkit::ext_table);
  // tarvock_main has already turned away an empty command line; this catches one that is empty
  // after expansion.
  if (argc <= 1) {
    dos::print_msg(stdout, msg::NO_ARG);
    toolkit::print_usage();
  }

  TarvockSettings& s = run.settings;
  // An empty name means further down that no -o was given.
  s.geometry_name.clear();
  s.palette_name.clear();
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (dos::is_option(argv[i]))
      tarvock_parse_option(s, argv[i]);
    else
      files.push_back(argv[i]);
  }
  // Must follow the last option, because missing bounds depend on ICM wherever it stands: -icm3
  // gives cmax 63 and imax 7, the default of 5 gives 15 and 31.
  apply_option_defaults(s);

  const FileArguments args = classify_arguments(files);
  dos::print_msg(stderr, "\n");
  if (args.atr.empty()) toolkit::error_exit(0, msg::NO_ATR_FILE);
  run.inputs.palette_only = args.suf.empty();
  run.inputs.frame_given = !args.frame.empty();

  // The output names come from the arguments alone, so that the outputs are judged
  // before any input is read.
  if (s.geometry_name.empty()) {
    // Without -o the last ATR names a palette-only run, else the frame file, else the last SUF:
    // a.atr m.suf w.frm gives w.AGC and w.COL.
    const std::string& base = run.inputs.palette_only ? args.atr.back()
                              : run.inputs.frame_given ? args.frame
                                                       : args.suf.back();
    s.geometry_name = base;
    s.palette_name = base;
  }
  const bool agd = s.output_format == OUTPUT_AGD;
  // -o has already set .AGC and .COL, perhaps before -agd was seen, so the extensions are settled
  // only here: -obox with -agd ends as box.AGD and box.ACD.
  s.geometry_name = toolkit::replace_ext(s.geometry_name, agd ? ".AGD" : ".AGC");
  s.palette_name = toolkit::replace_ext(s.palette_name, agd ? ".ACD" : ".COL");
  run.inputs.object_name = toolkit::replace_ext(toolkit::file_part(s.geometry_name), "");
  refuse_unusable_outputs(run_outputs(run), run_inputs(args));

  read_inputs(run, args);
}

int tarvock_main(int argc, char** argv) {
  // Set first, since the argument count test and the option parser can both print the usage.
  toolkit::set_usage_lines(msg::USAGE_LINES);
  if (argc < 2) toolkit::print_usage();
  TarvockRun run;
  tarvock_setup_inputs(run, argc, argv);
  run.inputs.program_path = dos::program_path();
  // The preview takes precedence: with -kx3d and -agd together no AGD file is written.
  if (run.settings.preview_on)
    preview_kx3d(run);
  else if (run.settings.output_format == OUTPUT_AGD)
    conv_to_agd(run);
  else
    conv_to_agc(run);
  if (run.inputs.frame_given) toolkit::frame_close();
  return 0;
}

}  // namespace modelconv
