#include "lha/command_line.h"

namespace lha {

CommandLine parse_command_line(const std::vector<std::string>& args,
                               const std::function<bool(const std::string&)>& is_directory) {
  if (!args.empty() && args[0] == "-o") {
    CommandLine c = parse_command_line({args.begin() + 1, args.end()}, is_directory);
    if (c.action != CommandLine::Action::extract && c.action != CommandLine::Action::usage_error) {
      c = CommandLine();
      c.error = "-o goes with e";
    }
    c.existing = platform::ExistingFiles::replace;
    return c;
  }
  CommandLine c;
  if (args.size() == 1 && args[0] == "--help") {
    c.action = CommandLine::Action::help;
    return c;
  }
  if (args.size() == 1 && args[0] == "--version") {
    c.action = CommandLine::Action::version;
    return c;
  }
  if (args.empty()) {
    c.error = "no command given";
    return c;
  }
  if (args[0] != "e") {
    c.error = args[0].starts_with("-") ? "unknown option \"" + args[0] + "\""
                                       : "unknown command \"" + args[0] + "\"";
    return c;
  }
  if (args.size() < 2 || args.size() > 3) {
    c.error = args.size() < 2 ? "no archive given" : "too many arguments";
    return c;
  }
  c.action = CommandLine::Action::extract;
  c.archive = args[1];
  if (args.size() == 3) {
    c.directory = args[2];
    const char last = c.directory.empty() ? '/' : c.directory.back();
    if (last != '/' && last != '\\' && is_directory(c.directory)) c.directory += '/';
  }
  return c;
}

std::string usage_text(const platform::HelpForms& forms) {
  // Its page is named after vexlo: the name lha(1) is another program's.
  const std::string manual = forms.manual_pages ? "See the manual page vexlo-lha(1).\n"
                                                : "See README.TXT beside vexlo.exe.\n";
  return "usage: lha e ARCHIVE [DIR]\n"
         "       lha -o e ARCHIVE [DIR]\n"
         "       lha --help | --version\n"
         "Extracts every file member of the LZH archive ARCHIVE into DIR (or the current\n"
         "directory) under the base name of its stored name. DIR is a prefix: an existing\n"
         "directory gets its \"/\", any other text is put in front of each name (\"work/x-\"\n"
         "gives work/x-NAME). No directories or links are created; nothing is written\n"
         "through a symbolic link; a member is written only once its CRC is verified.\n"
         "Nothing that is there is replaced: a member whose name is taken in DIR (by a\n"
         "file, a link, a directory, or an earlier member of the same name) is not\n"
         "written, and the file there is kept; extract into an empty directory. -o\n"
         "replaces files that were there before (a link itself, never what it points\n"
         "to), never a directory or a file an earlier member wrote.\n"
         "Exit status: 0 every file member extracted, 1 a member or the archive failed\n"
         "(reasons on standard error), 2 wrong command line; ended by a signal, the\n"
         "half-written member is removed.\n"
         "Methods: -lh0- -lz4- -pm0- (stored), -lh1- -lh4- -lh5- -lh6- -lh7- -lhx-,\n"
         "-lzs- -lz5-,\n"
         "-lh2- -lh3-, LHARK's -lh7- (a level-1 header with the OS id 0x20),\n"
         "PMarc's -pm1- -pm2-.\n" +
         manual;
}

std::string version_text() { return "lha 1.0 (the vexlo project), LZH extraction\n"; }

}  // namespace lha
