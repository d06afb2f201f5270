#pragma once
// The command lines ish understands.
//   ish LOG [/OS [DIR] ...]   the form vexlo uses ("ish LOG /m DIR /? DIR /* DIR"):
//                             every file of LOG into the plain prefix DIR that
//                             follows the first OS option (an empty or absent
//                             DIR is the current directory)
//   ish -d DIR LOG...         every file of the logs into directory DIR
//   ish -e MODE FILE...       the ISH text of the files on standard output
//   ish -e MODE -v LINES FILE the file as volumes NAME.i01, NAME.i02, ... of at
//                             most LINES lines each, beside it
//   ish --help

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ish/codec/line_codec.h"

namespace ish {

struct DecodeRequest {
  std::vector<std::string> logs;
  std::string prefix;           // written files are prefix + name
  std::string line_end = "\n";  // of the report lines
};

struct EncodeRequest {
  Mode mode = Mode::jis7;
  std::vector<std::string> files;
  std::optional<std::uint64_t> volume_lines;
};

struct CommandLine {
  enum class Action { help, decode, encode, invalid };
  Action action = Action::invalid;
  DecodeRequest decode;
  EncodeRequest encode;
  std::string error;  // what is wrong, for Action::invalid
};

// `args` without the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The text of --help.
std::string help_text();

}  // namespace ish
