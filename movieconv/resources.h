// kelvane's resources: the main menu, the accelerator table, the about box's template,
// the program icon and the version information the about box reads.
#pragma once
#include "platform/owl/resources.h"
#include "platform/win/version.h"

namespace movieconv {

const owl::Resources& kelvane_resources();
const win::VersionResource& kelvane_version();
// The running program as a module: its path and its version information.
const win::Module& kelvane_module();

}  // namespace movieconv
