// The words of a picture fault, shared by the tools that name why a picture is refused
// (UTF-8; encoded for output by platform/dos textout).
#pragma once
#include <string>

#include "picture/fault.h"

namespace picture {

// The fault on one line, without an end of line: its reason with the numbers it concerns
// (for a file that cannot be created, the system's reason).
std::string fault_text(const PictureFault& fault);

}  // namespace picture
