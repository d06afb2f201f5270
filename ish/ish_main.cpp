#include "ish/ish_main.h"

#include <new>

#include "ish/command_line.h"
#include "ish/decode_command.h"
#include "ish/encode_command.h"

namespace ish {

namespace {

constexpr int k_usage_status = 2;
constexpr int k_failure_status = 1;

}  // namespace

int run_ish(const std::vector<std::string>& args, Host& host) {
  const CommandLine command = parse_command_line(args);
  try {
    switch (command.action) {
      case CommandLine::Action::help:
        host.out().write(help_text());
        return 0;
      case CommandLine::Action::decode:
        return run_decode(command.decode, host);
      case CommandLine::Action::encode:
        return run_encode(command.encode, host);
      case CommandLine::Action::invalid:
        break;
    }
  } catch (const std::bad_alloc&) {
    host.err().write("ish: out of memory\n");
    return k_failure_status;
  }
  host.err().write("ish: " + command.error + "\nTry 'ish --help'.\n");
  return k_usage_status;
}

}  // namespace ish
