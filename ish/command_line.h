#pragma once
// The command lines ish understands.
//   ish LOG [/OS [DIR] ...]   the form vexlo uses ("ish LOG /m DIR /? DIR /* DIR"):
//                             every file of LOG into the prefix DIR that
//                             follows the first OS option (an empty or absent
//                             DIR is the current directory). LOG is always the
//                             log here, even when it begins with "-".
//   ish -d DIR [--] LOG...    every file of the logs into directory DIR
//   ish -e MODE [--] FILE...  the ISH text of the files on standard output
//   ish -e MODE -v LINES [--] FILE
//                             the file as volumes NAME.i01, NAME.i02, ... of at
//                             most LINES lines each, beside it
//   ish -o FORM...            any of the three forms above, with files that
//                             are already there replaced (by hand only:
//                             vexlo never passes it)
//   ish --help, ish --version

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ishformat/codec/line_codec.h"
#include "platform/help_forms.h"
#include "platform/place_file.h"

namespace ish {

struct DecodeRequest {
  std::vector<std::string> logs;
  std::string prefix;           // written files are prefix + name
  std::string line_end = "\n";  // of the report lines
  // The prefix came from the form vexlo uses: it gets its "/" only when it
  // names an existing directory (see names::work_prefix).
  bool prefix_may_be_directory = false;
  // The prefix is the directory of -d: made, with the directories above
  // it, when it is missing (as mkdir -p makes it), before anything is read.
  bool make_directory = false;
  // What a name that is already taken in the directory gets.
  platform::ExistingFiles existing = platform::ExistingFiles::keep;
};

struct EncodeRequest {
  Mode mode = Mode::jis7;
  std::vector<std::string> files;
  std::optional<std::uint64_t> volume_lines;
  platform::ExistingFiles existing = platform::ExistingFiles::keep;  // of the volume files
};

struct CommandLine {
  enum class Action { help, version, decode, encode, invalid };
  Action action = Action::invalid;
  DecodeRequest decode;
  EncodeRequest encode;
  std::string error;  // what is wrong, for Action::invalid
};

// `args` without the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The mode called `name` on the command line: the short names (jis7, jis8,
// sjis, nonkana) and the names the header titles use (shift_jis, non-kana).
std::optional<Mode> mode_from_argument(std::string_view name);

// The text of --help, in the forms of this host or of `forms`, and of
// --version.
std::string help_text(const platform::HelpForms& forms = platform::host_help_forms());
std::string version_text();

}  // namespace ish
