#include "lha/host_text.h"

namespace platform {

std::string host_text(std::string_view text) { return std::string(text); }

}  // namespace platform
