#include "vexlo/command_hints.h"

namespace vexlo {

CommandInterpreter host_command_interpreter() { return k_windows_interpreter; }

}  // namespace vexlo
