// Whether a file is no longer held open by another program: a write lease can be taken
// on a read-only descriptor and given back, or, where the system refuses leases, no other
// process's /proc fd link names the file.
#pragma once
#include <string>

namespace movieconv {

bool file_released(const std::string& path);

}  // namespace movieconv
