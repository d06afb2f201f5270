#pragma once
// The instruction files stage. Instruction files (extension "vxl")
// carried in a log: lines of a file name and a wait value in hundredths of
// a second; their list replaces the list that extraction made (see
// adoption.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexlo/file_entry.h"

namespace vexlo {

struct Run;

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

// Reads the instruction file of `entry` in the run's work directory. Every
// entry made sets the run's replacement list to the file's list so far; a
// file that cannot be opened sets RS_OPEN_FAILED and empties it; memory
// running out sets RS_NO_MEMORY and empties it (and the run goes on).
// Returns the number of entries made. The reading stops after
// k_max_instruction_entries entries; `capped`, when given, then tells that
// entry lines were left unread. The file is found under its name as the
// run's host writes it.
std::size_t read_instruction_file(Run& run, const FileEntry& entry, bool* capped = nullptr);

// The stage: reads the instruction files among the run's files in list
// order, the last one that yields entries giving the replacement list.
// Only an instruction file that this run restored is read: one that was
// not (left from an earlier run, or not delivered) counts as one that
// cannot be opened, so it takes no part and empties the list of an earlier
// one, as a missing one does. Standard error is told of a file whose
// entries were capped and of a list that a later file dropped. Always
// true (the run goes on). May throw std::bad_alloc.
bool read_instruction_files(Run& run);

}  // namespace vexlo
