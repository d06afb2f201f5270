#include "vexlo/extraction.h"

#include <functional>
#include <new>
#include <vector>

#include "ishformat/lines/header_scan.h"
#include "ishformat/lines/text_look.h"
#include "names/paths.h"
#include "platform/files.h"
#include "vexlo/archive_expand.h"
#include "vexlo/host/console.h"
#include "vexlo/host/input_copy.h"
#include "vexlo/messages.h"
#include "vexlo/report_lines.h"
#include "vexlo/run.h"
#include "vexlo/run_program.h"
#include "vexlo/work_guard.h"

namespace vexlo {

FileList scan_log(Run& run, IshHeaderDecoder& decoder) {
  const std::string& log = *run.log;
  RunStatus& status = run.status;
  WorkGuard& guard = run.guard;
  platform::Console& console = run.console;
  FileList files;
  std::string why;
  // Names that could not all be read cannot be checked: memory running
  // out here leaves the stage before the decoder starts.
  const LogRead read = read_header_names(log, decoder, files, &why);
  if (const auto name = guard.first_on_protected(files)) {
    set_status_bit(status, RS_TOOL_FAILED);
    console.report(report::refused("ish", console.shown(*name)));
    // Nothing was decoded: no file that is there was kept by ish.
    guard.kept().decoder_refused = true;
  } else if (run_ish_decoder(log, run.work_dir, run.runner)) {
    set_status_bit(status, RS_TOOL_FAILED);
  }
  if (!guard.note_restored()) set_status_bit(status, RS_NO_MEMORY);
  if (read == LogRead::not_opened) {
    set_status_bit(status, RS_OPEN_FAILED);
    console.report(report::log_not_opened(log, why));
  }
  return files;
}

namespace {

// Every entry of another name that lands on the name of an earlier one on
// disk is withheld, told and counts as a file not delivered.
void withhold_and_tell_collisions(Run& run) {
  std::vector<std::string> lines;
  for (const Collision& collision : withhold_collisions(run.file_list, run.guard)) {
    set_status_bit(run.status, RS_TOOL_FAILED);
    lines.push_back(
        report::collision(run.console.shown(collision.name), run.console.shown(collision.first)));
  }
  run.console.report_lines(lines);
}

// After extraction: every entry learns whether its file was restored in
// this run (on a host that takes names in any case, under the name the
// file has there); the members of an archive that lha was refused for
// never are. Archive members were reported when their archiver ran (or
// was refused).
void mark_restored(Run& run) {
  FileList& files = run.file_list;
  WorkGuard& guard = run.guard;
  platform::Console& console = run.console;
  RunStatus& status = run.status;
  if (!guard.note_restored()) set_status_bit(status, RS_NO_MEMORY);
  withhold_and_tell_collisions(run);
  for (FileEntry& entry : files) take_restored_file(entry, guard, false);
  std::vector<std::string> lines;
  for (const FileEntry& entry : files) {
    if (entry.restored || entry.withheld || !names::names_a_file(entry.name) ||
        entry.origin != EntryOrigin::log)
      continue;
    set_status_bit(status, RS_TOOL_FAILED);
    // A file that was there before the run was kept by ish, which said
    // so; such files are told once, with the members lha kept, below.
    if (!guard.kept().decoder_refused && guard.was_there(entry.name)) {
      guard.kept().already_there.push_back(entry.name);
      continue;
    }
    lines.push_back(report::not_restored(console.shown(entry.name)));
  }
  if (std::string line = already_there_line(guard.kept(), guard.directory()); !line.empty())
    lines.push_back(std::move(line));
  console.report_lines(lines);
}

}  // namespace

std::vector<std::string> ish_decoder_argv(const std::string& log,
                                          const std::optional<std::string>& work_dir) {
  std::vector<std::string> argv{"ish", log, "/m"};
  if (work_dir) argv.insert(argv.end(), {*work_dir, "/?", *work_dir, "/*", *work_dir});
  return argv;
}

bool run_ish_decoder(const std::string& log, const std::optional<std::string>& work_dir,
                     ProgramRunner& runner) {
  // A copy of standard input is read by ish through its descriptor.
  const platform::InputCopyShared shared;
  return runner.run_own(ish_decoder_argv(log, work_dir)) != 0;
}

namespace {

// The header lines the line reader finds, handed on.
class HeaderLinesTo final : public ish::lines::HeaderLines {
 public:
  explicit HeaderLinesTo(const std::function<void(std::string_view)>& each) : m_each(each) {}
  void header_line(std::string_view line, ish::lines::Found) override { m_each(line); }

 private:
  const std::function<void(std::string_view)>& m_each;
};

}  // namespace

void for_each_header_line(platform::ByteSource& log,
                          const std::function<void(std::string_view)>& header_line) {
  HeaderLinesTo to(header_line);
  ish::lines::HeaderScan scan(to);
  for (;;) {
    const auto room = scan.room();
    // Read to its end, past a Ctrl-Z: ish restores what follows one (two
    // logs joined, a stray Ctrl-Z in a chat line).
    const std::size_t got = log.read(room.data(), room.size());
    if (got == 0) break;
    scan.filled(got);
  }
  scan.finish();
}

LogRead read_header_names(const std::string& log, IshHeaderDecoder& decoder, FileList& files,
                          std::string* why) {
  files.clear();
  platform::Result<platform::InputFile> file = platform::InputFile::open(log);
  if (!file) {
    if (why) *why = file.error();
    return LogRead::not_opened;
  }
  // The line reader that ish decodes with: every header ish finds behind
  // what a terminal, a pager or a mailer did to the log is found here too.
  for_each_header_line(*file, [&](std::string_view line) {
    if (auto name = decoder.decode_ish_header_line(line))
      files.push_back(FileEntry{std::move(*name)});
  });
  return LogRead::read;
}

std::optional<std::string> nothing_found_line(const std::string& log, std::string_view name) {
  constexpr std::size_t k_looked_at = 1 << 20;
  auto file = platform::InputFile::open(log);
  if (!file) return std::nullopt;
  std::string text(k_looked_at, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const std::size_t n = file->read(text.data() + got, text.size() - got);
    if (n == 0) break;
    got += n;
  }
  text.resize(got);
  return "no ISH header line in " + std::string(name) + "; " +
         ish::lines::describe(ish::lines::look_of(text));
}

std::size_t extract_files(Run& run) {
  IshHeaderDecoder decoder;
  run.file_list = scan_log(run, decoder);
  if (run.file_list.empty()) {
    run.console.write(msg::k_no_ish);
    run.console.write(msg::k_crlf);
    if (!(run.status & (RS_NO_MEMORY | RS_OPEN_FAILED))) {
      // Caught here, not by the stage: the stage's message is out already,
      // and only this line on what the log looks like is left out.
      try {
        const std::string& log = *run.log;
        if (auto line = nothing_found_line(log, run.shown_log.value_or(run.console.shown(log))))
          run.console.report(*line);
      } catch (const std::bad_alloc&) {
        set_status_bit(run.status, RS_NO_MEMORY);
      }
    }
    return 0;
  }
  // Before the archives: an archive whose name on disk is an earlier
  // file's is not that archive, and is not expanded.
  withhold_and_tell_collisions(run);
  const std::size_t count = expand_archives(run, run.file_list.size());
  mark_restored(run);
  return count;
}

}  // namespace vexlo
