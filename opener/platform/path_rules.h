#pragma once
// How this host writes the directory list of PATH.

#include "opener/run_program.h"

namespace vexlo {

PathRules host_path_rules();

}  // namespace vexlo
