// lha: extracts LZH archives for vexlo.
//
//   lha [-o] e ARCHIVE [DIR]
//
// Every file member goes into DIR or the current directory, under the base
// name of its stored name, never in place of a file that is there (with
// -o, in place of one that was there before). Exit status 0 only when every file member was
// extracted and verified. Nothing is written to standard output but the
// usage and the version; problems go to standard error. LHA_NAMED_TEMP set
// (not empty) in the environment makes every member go through a named
// temporary file, even where the file system offers files without a name.

#include <cstdio>
#include <string>
#include <vector>

#include "lha/command_line.h"
#include "lha/extract.h"
#include "lha/host_text.h"
#include "lha/member_output.h"
#include "lha/signal_cleanup.h"
#include "platform/arguments.h"
#include "platform/files.h"
#include "platform/host_names.h"

namespace {

constexpr int k_usage_error = 2;
constexpr int k_extract_error = 1;

bool is_directory(const std::string& path) { return platform::is_directory(path); }

}  // namespace

int main(int argc, char** argv) {
  using lha::CommandLine;
  std::vector<std::string> args = platform::program_arguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  const CommandLine command = lha::parse_command_line(args, is_directory);
  switch (command.action) {
    case CommandLine::Action::help:
      std::fputs(lha::usage_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : k_extract_error;
    case CommandLine::Action::version:
      std::fputs(lha::version_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : k_extract_error;
    case CommandLine::Action::usage_error:
      std::fprintf(stderr, "lha: %s\n%s", command.error.c_str(), lha::usage_text().c_str());
      return k_usage_error;
    case CommandLine::Action::extract:
      break;
  }
  lha::install_signal_cleanup();
  const auto named = platform::environment_value("LHA_NAMED_TEMP");
  // A file without a name gets it by a link, which never replaces: -o
  // takes named temporary files.
  if ((named && !named->empty()) || command.existing == platform::ExistingFiles::replace) {
    lha::MemberOutput::allow_unnamed_files(false);
  }
  const lha::ExtractReport report = lha::extract_archive(
      command.archive, command.directory, command.existing, platform::host_file_names());
  // The lines are plain English and the members' names, Shift-JIS or (from
  // an archive made on a UTF-8 system) UTF-8; the archive's path is the
  // host's own text.
  const auto line = [&](const std::string& text) {
    const std::string shown = platform::host_text(text);
    std::fprintf(stderr, "lha: %s: %s\n", command.archive.c_str(), shown.c_str());
  };
  for (const auto& warning : report.warnings) line(warning);
  for (const auto& problem : report.problems) line(problem);
  return report.ok() ? 0 : k_extract_error;
}
