#include "vexlo/command_hints.h"

namespace vexlo {

CommandInterpreter host_command_interpreter() { return k_no_interpreter; }

std::string_view joined_logs_advice() { return "cat a.log b.log | vexlo - w/"; }

}  // namespace vexlo
