#include "platform/path_rules.h"

namespace platform {

// Split at ":", joined with "/", entries beginning with "/" searched.
PathRules host_path_rules() { return PathRules{}; }

}  // namespace platform
