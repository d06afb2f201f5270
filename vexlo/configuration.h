#pragma once
// The configuration file: for each kind of file (told by
// its extension) the command to run and how. One or two sections of rules,
// the second after a line beginning "//VXL"; "//EXIT" ends the file early.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexlo/file_entry.h"
#include "vexlo/run_status.h"
#include "vexlo/text_reader.h"

namespace platform {
class Console;
}  // namespace platform

namespace vexlo {

struct Run;

inline constexpr std::size_t k_pattern_length = 8;
inline constexpr std::size_t k_max_arguments = 14;

struct CommandRule {
  // The name of the rule line cut to 8 bytes; it may end in the line feed
  // that ended its line (such a rule never matches).
  std::string pattern;
  std::uint16_t options = DEFAULT_OPTIONS;
  // Entry 0 the program, then at most 14 arguments; empty when the line
  // names no program.
  std::vector<std::string> args;
  // The number of its line in the configuration file, counted from 1.
  std::size_t line = 0;

  std::size_t arg_count() const { return args.empty() ? 0 : args.size() - 1; }
};

using RuleList = std::vector<CommandRule>;

enum class SectionEnd { end_of_file = 0, error = 1, next_section = 2, exit_line = 3 };

struct RuleCounts {
  std::size_t first = 0;
  std::size_t second = 0;
  bool opened = true;  // false when the file could not be opened
};

// What a line of the configuration file is, told by its first characters.
enum class LineKind {
  comment,       // "#" in the first place
  exit_line,     // begins "//EXIT": the whole file ends
  section_line,  // begins "//VXL": the section ends
  rule,          // anything else, empty and blank lines included
};
LineKind classify_line(std::string_view line);

// How a rule line was read; `no_memory` is what read_rule_section makes
// of an allocation that failed while a rule was made or kept.
enum class RuleLineResult { made, bad_option, no_memory };

// Makes the rule of one rule line as read (its line feed included): the
// option field after a leading "<", the name cut to 8 bytes, the program and
// at most 14 arguments. A line holds text only up to its first NUL byte.
// `bad_option` for a wrong character in the option field; `rule` is then
// unspecified. May throw std::bad_alloc.
RuleLineResult parse_rule_line(std::string_view line, CommandRule& rule);

// Reads the run's configuration file into its active and second rules.
// A file that cannot be opened is reported by its name and
// "ファイルがありません(;_;)" and gives no rule. Standard error gets a line
// (console.report) for a file that does not open (with the reason), for a
// line that ends the reading, and for a file that gives no rule. Memory
// running out sets RS_NO_MEMORY: while a rule is made, the section ends
// without rules (read_rule_section); anywhere else no rule is kept.
RuleCounts read_configuration(Run& run);

// The configuration stage: reads the run's configuration file into its
// active and second rules. False when they hold no rule, and the run
// ends; a file that did not open is then followed on standard error by
// the host's line on where vexlo looks, when it has one.
bool configure(Run& run);

// Where the reading of the file stands, for the report of a line that ends
// it: the file's name and the number of lines read to their end so far.
struct ReadPosition {
  std::string_view file_name;
  std::size_t lines_done = 0;
};

// Reads rule lines into `rules` until the section ends. An option error
// writes "オプション設定が違う", sets RS_BAD_OPTION and ends with `error`;
// memory running out sets RS_NO_MEMORY, empties `rules`, sets `count` to 0
// (the section holds no rule any more) and ends with `error`. With
// `position`, lines are counted in it, and a line that ends the reading is
// reported on standard error by its file name and line number.
SectionEnd read_rule_section(TextReader& reader, RuleList& rules, std::size_t& count,
                             RunStatus& status, platform::Console& console,
                             ReadPosition* position = nullptr);

}  // namespace vexlo
