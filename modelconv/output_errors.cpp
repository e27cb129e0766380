/*
 * Ends a run whose output files cannot be used, printing the file's name and exiting with code 1.
 */
#include "modelconv/output_errors.h"

#include "modelconv/messages.h"
#include "platform/dos/exit.h"
#include "platform/dos/outfile.h"
#include "platform/dos/textout.h"

namespace modelconv {

void report_cannot_open(std::string_view name) {
  // A string_view need not end in a null byte, which %s requires, so the name is copied first.
  dos::print_msg(stdout, msg::CANNOT_OPEN, std::string(name).c_str());
  dos::exit_program(1);
}

void report_cannot_write(std::string_view name) {
  dos::print_msg(stdout, msg::CANNOT_WRITE, std::string(name).c_str());
  dos::exit_program(1);
}

void refuse_unusable_outputs(const std::vector<RunOutput>& outputs, const std::vector<std::string>& inputs) {
  for (const RunOutput& output : outputs) {
    // Both checks look at the name the file is really written under; the messages show the name as
    // given.
    const std::string written = output.appended ? dos::appended_name(output.name) : output.name;
    if (!dos::output_kind_ok(written)) {
      dos::print_msg(stdout, msg::OUTPUT_NOT_REGULAR, output.name.c_str());
      dos::exit_program(1);
    }
    if (const std::string* input = dos::input_replaced_by(written, inputs)) {
      dos::print_msg(stdout, msg::OUTPUT_IS_INPUT, output.name.c_str(), input->c_str());
      dos::exit_program(1);
    }
  }
}

}  // namespace modelconv
