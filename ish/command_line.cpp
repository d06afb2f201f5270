#include "ish/command_line.h"

#include <charconv>

namespace ish {

namespace {

CommandLine invalid(std::string error) {
  CommandLine c;
  c.error = std::move(error);
  return c;
}

// "/m", "/?", "/*": the OS options of the form vexlo uses.
bool is_os_option(const std::string& arg) { return arg.size() == 2 && arg[0] == '/'; }

CommandLine parse_decode_dir(const std::vector<std::string>& args) {
  if (args.size() < 3) return invalid("-d needs a directory and at least one log");
  CommandLine c;
  c.action = CommandLine::Action::decode;
  const std::string& dir = args[1];
  c.decode.prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  c.decode.logs.assign(args.begin() + 2, args.end());
  return c;
}

CommandLine parse_encode(const std::vector<std::string>& args) {
  if (args.size() < 2) return invalid("-e needs a mode (jis7, jis8, sjis or nonkana)");
  const auto mode = mode_from_name(args[1]);
  if (!mode) return invalid("unknown mode \"" + args[1] + "\" (jis7, jis8, sjis or nonkana)");
  CommandLine c;
  c.action = CommandLine::Action::encode;
  c.encode.mode = *mode;
  std::size_t i = 2;
  if (i < args.size() && args[i] == "-v") {
    if (i + 1 >= args.size()) return invalid("-v needs a number of lines");
    const std::string& text = args[i + 1];
    std::uint64_t lines = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), lines);
    if (ec != std::errc() || end != text.data() + text.size() || lines == 0) {
      return invalid("-v needs a number of lines, not \"" + text + "\"");
    }
    c.encode.volume_lines = lines;
    i += 2;
  }
  c.encode.files.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (c.encode.files.empty()) return invalid("-e needs at least one file");
  if (c.encode.volume_lines && c.encode.files.size() != 1)
    return invalid("-v splits exactly one file");
  return c;
}

CommandLine parse_log_form(const std::vector<std::string>& args) {
  CommandLine c;
  c.action = CommandLine::Action::decode;
  c.decode.logs.push_back(args[0]);
  c.decode.line_end = "\r\n";  // the report shares the console with vexlo's own text
  // OS options, each followed by its directory: the first one's directory
  // counts, the rest repeat it for other OS kinds and are not looked at (a
  // shell may even have expanded an unquoted "/*").
  if (args.size() > 1 && !is_os_option(args[1]))
    return invalid("\"" + args[1] + "\" is not an option like /m");
  if (args.size() > 2) c.decode.prefix = args[2];
  return c;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  if (args.empty()) return invalid("no log given");
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    CommandLine c;
    c.action = CommandLine::Action::help;
    return c;
  }
  if (first == "-d") return parse_decode_dir(args);
  if (first == "-e") return parse_encode(args);
  if (first.size() > 1 && first[0] == '-') return invalid("unknown option \"" + first + "\"");
  return parse_log_form(args);
}

std::string help_text() {
  return "usage:\n"
         "  ish LOG [/m [DIR] [/? DIR] [/* DIR]]\n"
         "      Restores every file carried in LOG into DIR, the directory that follows\n"
         "      the first option (/m, /? or /*); without one, or with an empty DIR, into\n"
         "      the current directory. DIR is used as a plain prefix, so give it with\n"
         "      its trailing \"/\". Files of every OS are restored.\n"
         "  ish -d DIR LOG...\n"
         "      Restores every file carried in the logs into directory DIR (\"-\" reads\n"
         "      a log from standard input). Volumes of a multi-volume file may come in\n"
         "      any order and from different logs.\n"
         "  ish -e MODE FILE...\n"
         "      Writes the ISH text of the files to standard output. MODE is jis7,\n"
         "      jis8, sjis or nonkana.\n"
         "  ish -e MODE -v LINES FILE\n"
         "      Splits FILE into volumes of at most LINES lines each, written beside\n"
         "      it as NAME.i01, NAME.i02, ... (NAME is FILE without its extension).\n"
         "  ish --help\n"
         "      Shows this text.\n"
         "\n"
         "Restoring prints one line per file found: its name, its size and the\n"
         "result (ok, ok with lines repaired, damaged or refused). A file is written\n"
         "only once every check holds. It is named as its header says; of that\n"
         "name only the part after its last \"/\" or \"\\\" is used, and a name that is\n"
         "then empty, \".\" or \"..\" is refused, so nothing is written outside DIR.\n"
         "\n"
         "Exit status: 0 when every log was read and every file found in them was\n"
         "restored and verified (also when they carry no file), or every file was\n"
         "encoded; 1 when any was not; 2 for a wrong command line.\n";
}

}  // namespace ish
