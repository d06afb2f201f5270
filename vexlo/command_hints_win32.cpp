#include "vexlo/command_hints.h"

namespace vexlo {

CommandInterpreter host_command_interpreter() { return k_windows_interpreter; }

std::string_view joined_logs_advice() {
  return "copy /b a.log+b.log all.log, then vexlo all.log w\\";
}

}  // namespace vexlo
