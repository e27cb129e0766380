/*
 * Ends the run with exit code 1 after naming the output file that could not be opened or written.
 */
#include "modelconv/output_errors.h"

#include <string>

#include "modelconv/messages.h"
#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

namespace modelconv {

void report_cannot_open(std::string_view name) {
  // %s needs a terminating NUL, which a string_view does not promise, hence the copy.
  dos::print_msg(stdout, msg::CANNOT_OPEN, std::string(name).c_str());
  dos::exit_program(1);
}

void report_cannot_write(std::string_view name) {
  dos::print_msg(stdout, msg::CANNOT_WRITE, std::string(name).c_str());
  dos::exit_program(1);
}

}  // namespace modelconv
