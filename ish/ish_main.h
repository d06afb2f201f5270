#pragma once
// The ish program: picks the command from the command line and runs it.

#include <string>
#include <vector>

#include "ish/host.h"

namespace ish {

// `args` without the program name; returns the exit status.
int run_ish(const std::vector<std::string>& args, Host& host);

}  // namespace ish
