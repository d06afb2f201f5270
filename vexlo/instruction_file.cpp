#include "vexlo/instruction_file.h"

#include <new>

#include "names/paths.h"
#include "names/sjis.h"
#include "platform/files.h"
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

std::size_t read_instruction_file(const FileEntry& entry,
                                  const std::optional<std::string>& work_dir,
                                  FileList& replacement_list, RunStatus& status,
                                  const platform::FileNames& file_names, bool* capped) {
  std::size_t made = 0;
  if (capped) *capped = false;
  try {
    // A name that names no file (empty, "." or "..") would open the work
    // directory itself: it counts as a file that cannot be opened.
    std::optional<platform::InputFile> file;
    if (names::names_a_file(entry.name)) {
      file = platform::InputFile::open(work_path(entry.name, work_dir.value_or(""), file_names));
    }
    if (!file) {
      set_status_bit(status, RS_OPEN_FAILED);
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
    set_status_bit(status, RS_NO_MEMORY);
    replacement_list.clear();
    return 0;
  }
}

}  // namespace vexlo
