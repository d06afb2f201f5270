#include "ish/ish_main.h"

#include <new>

#include "ish/command_line.h"
#include "ish/decode/decode_command.h"
#include "ish/encode/encode_command.h"
#include "ish/file_names.h"
#include "names/paths.h"
#include "platform/path_rules.h"

namespace ish {

namespace {

constexpr int k_usage_status = 2;
constexpr int k_failure_status = 1;

int run_action(CommandLine& command, Host& host) {
  switch (command.action) {
    case CommandLine::Action::help:
      host.out().write(help_text());
      return 0;
    case CommandLine::Action::version:
      host.out().write(version_text());
      return 0;
    case CommandLine::Action::decode: {
      DecodeRequest& request = command.decode;
      if (request.prefix_may_be_directory)
        request.prefix = names::work_prefix(request.prefix, host.is_directory(request.prefix),
                                            platform::host_path_rules().directory_separator);
      if (request.make_directory && !host.is_directory(request.prefix)) {
        // Before anything is decoded: a directory that cannot be had would
        // only make every file fail to be written.
        std::string error;
        if (!host.make_directories(request.prefix, error)) {
          host.err().write("ish: cannot make the directory " + request.prefix + ": " + error +
                           "\n");
          return k_failure_status;
        }
      }
      return run_decode(request, host);
    }
    case CommandLine::Action::encode:
      return run_encode(command.encode, host);
    case CommandLine::Action::invalid:
      break;
  }
  host.err().write("ish: " + command.error + "\n" + help_text());
  return k_usage_status;
}

}  // namespace

int run_ish(const std::vector<std::string>& args, Host& host) {
  try {
    CommandLine command = parse_command_line(args);
    return run_action(command, host);
  } catch (const std::bad_alloc&) {
    host.err().write("ish: out of memory\n");
    return k_failure_status;
  }
}

}  // namespace ish
