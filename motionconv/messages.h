// The texts pindrel prints: one table, UTF-8, printed through dos::print_msg /
// dos::print_text so that they come out in the output character set.
#pragma once

namespace motionconv::msg {

// Usage lines, up to the empty entry.
extern const char* const usage_lines[5];

// Options.
extern const char* const debug_on;           // "デバッグモードにします。\n"
extern const char* const scale_frame_set;    // %g
extern const char* const scale_pers_set;     // %g
extern const char* const scale_zoom_set;     // %g
extern const char* const scale_file_set;     // %s
extern const char* const bad_option;         // command-line error text
extern const char* const help_echo;          // "/?\n"

// Command line and inputs.
extern const char* const illegal_ext;        // %s
extern const char* const no_arg;
extern const char* const no_frame_file;      // command-line error text
extern const char* const reading_frame_file;
extern const char* const name_line;          // %s

// Object table and scale file.
extern const char* const scale_file_missing;     // %s
extern const char* const object_list_full;       // %d, %s
extern const char* const scale_not_usable;       // %s (file), %s (object), %g

// Frame conversion.
extern const char* const object_not_listed;      // %s
extern const char* const too_many_placements;    // %d (frame), %d (limit)
extern const char* const bad_view_factor;        // %d (frame)
extern const char* const cannot_open;            // %s (file), %s (the system's reason)
extern const char* const write_failed;           // %s (file), %s (the system's reason)
extern const char* const reason_unknown;
extern const char* const output_not_regular;     // %s
extern const char* const output_is_input;        // %s (output), %s (input)

}  // namespace motionconv::msg
