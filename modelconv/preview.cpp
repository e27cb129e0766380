#include "modelconv/preview.h"

#include "modelconv/messages.h"
#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

namespace modelconv {

void conv_preview(const TarvockRun&) {
  dos::print_msg(stderr, msg::PREVIEW_UNAVAILABLE);
  dos::exit_program(1);
}

}  // namespace modelconv
