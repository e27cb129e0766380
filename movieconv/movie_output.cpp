/*
 * Compares the movie's file identity with the run's inputs, starting with the few names at hand
 * and ending with a walk over the loaded chart, which must therefore be loaded first. The first
 * refusal ends the check, so at most one box appears.
 */
#include "movieconv/movie_output.h"

#include <unordered_set>

#include "movieconv/conversion.h"
#include "movieconv/messages.h"
#include "movieconv/mix_writer.h"
#include "movieconv/timechart.h"
#include "movieconv/walk.h"
#include "platform/dos/outfile.h"
#include "platform/dos/textout.h"
#include "toolkit/cmdline.h"

namespace movieconv {
namespace {

// Returns false in every case, so a caller can show the box and give its own verdict in one
// return.
bool refuse_as_input(owl::TWindow* window, const std::string& output, const std::string& input) {
  owl::MessageBox(window, format_text(msg::kMovieIsInput, {output, input}), msg::kFailCaption);
  return false;
}

}  // namespace

bool movie_kind_ok(owl::TWindow* window, const std::string& output) {
  if (dos::output_kind_ok(output)) return true;
  owl::MessageBox(window, format_text(msg::kMovieNotRegular, output), msg::kFailCaption);
  return false;
}

bool movie_replaces_no_input(owl::TWindow* window, const std::string& output, const std::string& chart) {
  if (!movie_kind_ok(window, output)) return false;
  const dos::OutputIdentity movie(output);
  std::string chart_file = chart;
  add_tch_ext(chart_file);
  if (movie.is(chart_file)) return refuse_as_input(window, output, chart_file);
  for (const std::string& response : toolkit::arg_pool().response_files)
    if (movie.is(response)) return refuse_as_input(window, output, response);
  // A chart of more frames than a movie holds is refused by the writer before any
  // picture is read.
  if (count_frames() > kMixMaxFrames) return true;
  // A name the chart repeats is compared only once.
  std::unordered_set<std::string> seen;
  std::string picture;
  for_each_frame(
      [&](const std::string& file, int16_t, int16_t) {
        if (seen.insert(file).second && movie.is(file)) picture = file;
        // False at the first match stops the walk, leaving that name for the box.
        return picture.empty();
      },
      ignore_voice);
  // Empty means no match; otherwise the refusal's false becomes the result.
  return picture.empty() || refuse_as_input(window, output, picture);
}

}  // namespace movieconv
