#include "ish/command_line.h"

#include <charconv>

namespace ish {

namespace {

constexpr const char* k_modes_text = "jis7, jis8, sjis (shift_jis) or nonkana (non-kana)";

CommandLine invalid(std::string error) {
  CommandLine c;
  c.error = std::move(error);
  return c;
}

// "/m", "/?", "/*": the OS options of the form vexlo uses.
bool is_os_option(const std::string& arg) { return arg.size() == 2 && arg[0] == '/'; }

// Steps over a "--" at `i`: what follows are names, whatever they begin with.
std::size_t after_end_of_options(const std::vector<std::string>& args, std::size_t i) {
  return i < args.size() && args[i] == "--" ? i + 1 : i;
}

CommandLine parse_decode_dir(const std::vector<std::string>& args) {
  std::size_t i = after_end_of_options(args, 1);
  const bool names_only = i > 1;
  if (i >= args.size()) return invalid("-d needs a directory and at least one log");
  const std::string& dir = args[i++];
  if (!names_only) i = after_end_of_options(args, i);
  if (i >= args.size()) return invalid("-d needs a directory and at least one log");
  CommandLine c;
  c.action = CommandLine::Action::decode;
  // The argument of -d is a directory: "out" means the directory out.
  c.decode.prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  c.decode.make_directory = !dir.empty();
  c.decode.logs.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return c;
}

// The number of lines of "-v LINES"; none for anything but a positive number.
std::optional<std::uint64_t> volume_lines(const std::string& text) {
  std::uint64_t lines = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), lines);
  if (ec != std::errc() || end != text.data() + text.size() || lines == 0) return std::nullopt;
  return lines;
}

CommandLine parse_encode(const std::vector<std::string>& args) {
  if (args.size() < 2) return invalid(std::string("-e needs a mode (") + k_modes_text + ")");
  const auto mode = mode_from_argument(args[1]);
  if (!mode) return invalid("unknown mode \"" + args[1] + "\" (" + k_modes_text + ")");
  CommandLine c;
  c.action = CommandLine::Action::encode;
  c.encode.mode = *mode;
  std::size_t i = 2;
  if (i < args.size() && args[i] == "-v") {
    if (i + 1 >= args.size()) return invalid("-v needs a number of lines");
    const auto lines = volume_lines(args[i + 1]);
    if (!lines) return invalid("-v needs a number of lines, not \"" + args[i + 1] + "\"");
    c.encode.volume_lines = lines;
    i += 2;
  }
  i = after_end_of_options(args, i);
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
  c.decode.prefix_may_be_directory = true;
  // OS options, each followed by its directory: the first one's directory
  // counts, the rest repeat it for other OS kinds and are not looked at (a
  // shell may even have expanded an unquoted "/*").
  if (args.size() > 1 && !is_os_option(args[1]))
    return invalid("\"" + args[1] + "\" is not an option like /m");
  if (args.size() > 2) c.decode.prefix = args[2];
  return c;
}

// "-o FORM...": the form with files already there replaced.
CommandLine parse_replacing(const std::vector<std::string>& args) {
  if (args.size() < 2) return invalid("-o needs a log, -d or -e after it");
  CommandLine c = parse_command_line({args.begin() + 1, args.end()});
  if (c.action == CommandLine::Action::help || c.action == CommandLine::Action::version)
    return invalid("-o needs a log, -d or -e after it");
  c.decode.existing = platform::ExistingFiles::replace;
  c.encode.existing = platform::ExistingFiles::replace;
  return c;
}

CommandLine only(CommandLine::Action action) {
  CommandLine c;
  c.action = action;
  return c;
}

}  // namespace

std::optional<Mode> mode_from_argument(std::string_view name) {
  for (const Mode mode : {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana}) {
    const ModeInfo& info = mode_info(mode);
    if (name == info.name || name == info.title) return mode;
  }
  return std::nullopt;
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  if (args.empty()) return invalid("no log given");
  const std::string& first = args[0];
  // vexlo's form: an OS option second makes the first argument the log,
  // whatever it looks like, since vexlo passes the log's name as it is.
  if (args.size() > 1 && is_os_option(args[1])) return parse_log_form(args);
  if (args.size() == 1 && (first == "--help" || first == "-h"))
    return only(CommandLine::Action::help);
  if (args.size() == 1 && first == "--version") return only(CommandLine::Action::version);
  if (first == "-o") return parse_replacing(args);
  if (first == "-d") return parse_decode_dir(args);
  if (first == "-e") return parse_encode(args);
  if (first == "--") {
    if (args.size() < 2) return invalid("no log given after \"--\"");
    return parse_log_form({args.begin() + 1, args.end()});
  }
  if (first.size() > 1 && first[0] == '-') return invalid("unknown option \"" + first + "\"");
  return parse_log_form(args);
}

std::string help_text(const platform::HelpForms& forms) {
  return platform::with_forms(
      "usage:\n"
      "  ish LOG [/m [DIR] [/? DIR] [/* DIR]]\n"
      "      Restores every file carried in LOG into DIR, the directory that follows\n"
      "      the first option (/m, /? or /*); without one, or with an empty DIR, into\n"
      "      the current directory. A DIR that names an existing directory gets its\n"
      "      \"{/}\" added; any other DIR is a plain prefix (\"w{/}x-\" writes w{/}x-NAME).\n"
      "      With an option second, LOG is the log even when it begins with \"-\".\n"
      "      Files of every OS are restored.\n"
      "  ish -d DIR [--] LOG...\n"
      "      Restores every file carried in the logs into directory DIR, made first\n"
      "      when it is missing, with the directories above it (\"-\" reads a log\n"
      "      from standard input). Volumes of a multi-volume file may come in any\n"
      "      order and from different logs.\n"
      "  ish -e MODE [--] FILE...\n"
      "      Writes the ISH text of the files to standard output, each named by the\n"
      "      part of its path after the last \"/\" or \"\\\". MODE is jis7, jis8, sjis\n"
      "      (or shift_jis) or nonkana (or non-kana).\n"
      "  ish -e MODE -v LINES [--] FILE\n"
      "      Splits FILE into volumes of at most LINES lines each, written beside\n"
      "      it as NAME.i01, NAME.i02, ... (NAME is FILE without its extension).\n"
      "  ish -o LOG [/m DIR ...] | ish -o -d DIR [--] LOG... | ish -o -e MODE -v ...\n"
      "      The same, but a file that is already there under a name to be\n"
      "      written is replaced (a symbolic link itself, never what it points\n"
      "      to; never a directory, the log being read, or a file written\n"
      "      earlier in the same run).\n"
      "  ish --help | --version\n"
      "      Shows this text, or the version.\n"
      "\n"
      "\"--\" ends the options: the names after it are files even when they begin\n"
      "with \"-\". Logs and files are read only when they are regular files.\n"
      "\n"
      "Restoring prints one line per file found: its name, its size and the\n"
      "result (ok, ok with lines repaired, damaged, refused or not written). A\n"
      "file is written only once every check holds. It is named as its header\n"
      "says; of that name only the part after its last \"/\" or \"\\\" is used, and a\n"
      "name that is then empty, \".\" or \"..\" is refused, so nothing is written\n"
      "outside DIR. The header holds an 8+3 name: encoding a file with a longer\n"
      "name says on standard error which name it will be restored under.\n"
      "\n"
      "Nothing that is already there is replaced (without -o): a file, a\n"
      "symbolic link or a directory under a name to be written is kept, the\n"
      "new file is not written, and standard error says so. Restoring a log\n"
      "again therefore wants an empty directory. A second file of a name\n"
      "already restored in the same run is not written: when it holds the same\n"
      "bytes (the same file posted again) it is reported ok, otherwise it fails.\n"
      "\n"
      "Exit status:\n"
      "  0  every log was read and every file found in them was restored and\n"
      "     verified (also when they carry no file), or every file was encoded\n"
      "  1  a log or file could not be read or became shorter while it was read,\n"
      "     a file was damaged, refused or not written (its name taken, a full\n"
      "     disk, a file size limit), or output failed\n"
      "  2  a wrong command line (this text then goes to standard error)\n"
      "  {ending}:\n"
      "     the file being written is never put in place\n"
      "Each problem is told on standard error in a line that begins \"ish: \".\n",
      forms);
}

std::string version_text() { return "ish 1.0 (the vexlo project), ISH decoder and encoder\n"; }

}  // namespace ish
