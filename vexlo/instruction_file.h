#pragma once
// Instruction files (extension "vxl") carried in a log: lines of a file name
// and a wait value in hundredths of a second; their list replaces the list
// that extraction made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_names.h"
#include "vexlo/file_entry.h"
#include "vexlo/run_status.h"

namespace vexlo {

struct InstructionLine {
  std::string name;
  std::uint16_t wait = 0;
};

// The wait value of a token: optional sign, digits up to the first
// non-digit, every step modulo 65536; no digits give 0.
std::uint16_t parse_wait_value(std::string_view token);

// The name and wait value of an entry line, or none for a line to skip
// (a comment, fewer than two tokens, a wait value of 0).
std::optional<InstructionLine> parse_instruction_line(std::string_view line);

// The most entries one instruction file makes: a file carried packed in a
// small archive could otherwise hold millions of lines, and the run would
// hold an entry (and perhaps a line on standard error) for each.
inline constexpr std::size_t k_max_instruction_entries = 10000;

// Reads the instruction file of `entry` in the work directory. Every entry
// made sets `replacement_list` to the file's list so far; a file that cannot
// be opened sets RS_OPEN_FAILED and empties it; memory running out sets
// RS_NO_MEMORY and empties it. Returns the number of entries made. The
// reading stops after k_max_instruction_entries entries; `capped`, when
// given, then tells that entry lines were left unread.
// The file is found under its name as `file_names` writes it.
std::size_t read_instruction_file(const FileEntry& entry,
                                  const std::optional<std::string>& work_dir,
                                  FileList& replacement_list, RunStatus& status,
                                  const platform::FileNames& file_names = platform::FileNames(),
                                  bool* capped = nullptr);

}  // namespace vexlo
