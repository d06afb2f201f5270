#pragma once
// One file that a run handles, and the list of them in order of discovery.

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <utility>

namespace vexlo {

// Bits of the option word that a configuration rule gives a file.
inline constexpr std::uint16_t OPT_RUN = 0x01;
inline constexpr std::uint16_t OPT_WITH_EXT = 0x02;
inline constexpr std::uint16_t OPT_WAIT = 0x04;
inline constexpr std::uint16_t OPT_PAUSE = 0x10;
inline constexpr std::uint16_t OPT_HIT_KEY = 0x20;
inline constexpr std::uint16_t OPT_DELETE = 0xC0;  // two-bit deletion policy, bits 7-6
inline constexpr std::uint16_t DEFAULT_OPTIONS = 0xFF9F;

// The deletion policy 0-3 held in bits 7-6 of an option word.
inline constexpr unsigned deletion_policy(std::uint16_t options) {
  return (options & OPT_DELETE) >> 6;
}

// Where an entry came from.
enum class EntryOrigin : std::uint8_t { log, archive, instructions };

struct FileEntry {
  FileEntry() = default;
  explicit FileEntry(std::string entry_name, std::uint16_t wait_value = 0)
      : name(std::move(entry_name)), wait(wait_value) {}

  // The name as the log, the archive or the instruction file gave it, kept
  // whole; only its base name is used to form its path in the work directory.
  std::string name;
  // The option word of the rule that matched; 0 (never deleted) until a rule does.
  std::uint16_t options = 0;
  // Pause after a successful command in hundredths of a second (instruction files only).
  std::uint16_t wait = 0;
  // Low byte of the command's result, read as signed; empty while no command ran.
  std::optional<std::int8_t> result;
  EntryOrigin origin = EntryOrigin::log;
  // Whether this run's decoder or archiver put the entry's file in place;
  // only such a file gets its command and may be deleted.
  bool restored = false;
  // A member of an archive that lha was not started for: its file is never
  // this run's, whatever the work directory holds under its name.
  bool withheld = false;
};

// The list keeps its order and lets an archive's members take its place.
using FileList = std::list<FileEntry>;

// Whether a command result counts as a success under the entry's policy:
// 0 always, 1 to 127 only under policy 3, a negative result never.
bool is_success(std::int8_t result, std::uint16_t options);

// Whether the clean-up pass deletes the entry's file: only after a command ran
// and succeeded under policy 2 or 3.
bool is_due_for_deletion(const FileEntry& entry);

}  // namespace vexlo
