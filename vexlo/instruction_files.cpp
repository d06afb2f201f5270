#include "vexlo/instruction_files.h"

#include <new>

#include "names/paths.h"
#include "names/sjis.h"
#include "platform/files.h"
#include "vexlo/host/console.h"
#include "vexlo/report_lines.h"
#include "vexlo/run.h"
#include "vexlo/text_reader.h"
#include "vexlo/work_path.h"

namespace vexlo {

namespace {

constexpr std::string_view k_token_separators = " \t\n";

struct LineView {
  std::string_view name;
  std::uint16_t wait = 0;
};

// The name and wait value of an entry line, still pointing into the line.
std::optional<LineView> parse_line_view(std::string_view line) {
  // A line is a C string in the file's original setting: nothing after its
  // first NUL byte belongs to it.
  line = line.substr(0, line.find('\0'));
  if (line.starts_with('#')) return std::nullopt;
  names::Tokenizer tokens(line);
  const auto name = tokens.next(k_token_separators);
  if (!name) return std::nullopt;
  const auto value = tokens.next(k_token_separators);
  if (!value) return std::nullopt;
  const std::uint16_t wait = parse_wait_value(*value);
  if (wait == 0) return std::nullopt;
  return LineView{*name, wait};
}

}  // namespace

std::uint16_t parse_wait_value(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  std::uint16_t value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') break;
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
  }
  return negative ? static_cast<std::uint16_t>(0u - value) : value;
}

std::optional<InstructionLine> parse_instruction_line(std::string_view line) {
  const auto view = parse_line_view(line);
  if (!view) return std::nullopt;
  return InstructionLine{std::string(view->name), view->wait};
}

std::size_t read_instruction_file(Run& run, const FileEntry& entry, bool* capped) {
  FileList& replacement_list = run.replacement_list;
  std::size_t made = 0;
  if (capped) *capped = false;
  try {
    // A name that names no file (empty, "." or "..") would open the work
    // directory itself: it counts as a file that cannot be opened.
    std::optional<platform::InputFile> file;
    if (names::names_a_file(entry.name)) {
      if (platform::Result<platform::InputFile> opened = platform::InputFile::open(
              work_path(entry.name, run.work_dir.value_or(""), run.file_names()))) {
        file = std::move(opened).value();
      }
    }
    if (!file) {
      set_status_bit(run.status, RS_OPEN_FAILED);
      replacement_list.clear();
      return 0;
    }
    TextReader reader(*file);
    std::string_view line;
    while (reader.next(line)) {
      const auto view = parse_line_view(line);
      if (!view) continue;
      if (made == k_max_instruction_entries) {
        if (capped) *capped = true;
        break;
      }
      FileEntry made_entry;
      made_entry.name = std::string(view->name);
      made_entry.wait = view->wait;
      // From the first entry on, the replacement list is this file's list
      // so far; a file without entries leaves it as it was.
      if (made == 0) replacement_list.clear();
      replacement_list.push_back(std::move(made_entry));
      ++made;
    }
    return made;
  } catch (const std::bad_alloc&) {
    // The file's entries are given up, and the run goes on without them:
    // caught here, not by the stage.
    set_status_bit(run.status, RS_NO_MEMORY);
    replacement_list.clear();
    return 0;
  }
}

bool read_instruction_files(Run& run) {
  std::string_view list_from;  // the instruction file whose list stands
  for (const FileEntry& entry : run.file_list) {
    if (!names::extension_begins_with(entry.name, "vxl")) continue;
    const bool had_list = !run.replacement_list.empty();
    if (!entry.restored) {
      set_status_bit(run.status, RS_OPEN_FAILED);
      run.replacement_list.clear();
    } else if (bool capped = false; read_instruction_file(run, entry, &capped) > 0) {
      list_from = entry.name;
      if (capped) {
        run.console.report(
            report::instructions_capped(run.console.shown(entry.name), k_max_instruction_entries));
      }
    }
    if (had_list && run.replacement_list.empty()) {
      run.console.report(report::list_dropped(run.console.shown(list_from),
                                              run.console.shown(entry.name), entry.restored));
    }
  }
  return true;
}

}  // namespace vexlo
