#include "vexlo/configuration.h"

#include <new>
#include <optional>

#include "names/sjis.h"
#include "platform/files.h"
#include "vexlo/host/console.h"
#include "vexlo/messages.h"
#include "vexlo/run.h"

namespace vexlo {

namespace {

constexpr std::size_t k_option_places = 9;
// The characters that the name is cut at. The line feed is not among them,
// so a name that ends its line keeps the line feed and never matches a file.
constexpr std::string_view k_name_separators = "<+-*>= \t";
constexpr std::string_view k_program_separators = "= \t\n";
constexpr std::string_view k_argument_separators = " \t\n";

// A line is a C string in the file's original setting: nothing after its
// first NUL byte is seen by any test or token.
std::string_view up_to_nul(std::string_view line) { return line.substr(0, line.find('\0')); }

// Applies the option field that follows a leading "<": place i sets bit i.
// False at the first character that is no option character.
bool apply_option_field(std::string_view line, std::uint16_t& options) {
  for (std::size_t place = 0; place < k_option_places; ++place) {
    const std::size_t pos = place + 1;
    if (pos >= line.size()) return false;  // the line ends inside the field
    const auto bit = static_cast<std::uint16_t>(1u << place);
    switch (line[pos]) {
      case '*':
        break;
      case '+':
        options = static_cast<std::uint16_t>(options | bit);
        break;
      case '-':
        options = static_cast<std::uint16_t>(options & ~bit);
        break;
      case '>':
        // Closes the field in the ninth place only, leaving bit 8 as it is.
        if (place + 1 != k_option_places) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

void write_line(platform::Console& console, std::string_view text) {
  console.write(text);
  console.write(msg::k_crlf);
}

// A report line made of `parts`; a report that memory is too short for is
// left out (the run status tells of the shortage).
void report(platform::Console& console, std::initializer_list<std::string_view> parts) {
  try {
    std::string line;
    for (const std::string_view part : parts) line.append(part);
    console.report(line);
  } catch (const std::bad_alloc&) {
  }
}

// The option field as it stands at the start of `line`: "<" and the nine
// places after it, up to the line's end.
std::string_view option_field_of(std::string_view line) {
  line = line.substr(0, line.find('\n'));
  return line.substr(0, 1 + k_option_places);
}

// Reports the line that ended the reading of the configuration.
void report_ending_line(platform::Console& console, const ReadPosition& position,
                        std::string_view line, RuleLineResult why) {
  const std::string number = std::to_string(position.lines_done + 1);
  if (why == RuleLineResult::bad_option) {
    report(console, {position.file_name, " line ", number, ": malformed option field \"",
                     option_field_of(line),
                     "\" (\"<\", then one of * + - for each of the bits 0 to 7, then \">\"); "
                     "the lines after it are not read"});
  } else {
    report(console, {position.file_name, " line ", number,
                     ": memory ran out; the rules of this section are dropped and the lines "
                     "after it are not read"});
  }
}

}  // namespace

LineKind classify_line(std::string_view line) {
  line = up_to_nul(line);
  if (line.starts_with('#')) return LineKind::comment;
  if (line.starts_with("//EXIT")) return LineKind::exit_line;
  if (line.starts_with("//VXL")) return LineKind::section_line;
  return LineKind::rule;
}

RuleLineResult parse_rule_line(std::string_view line, CommandRule& rule) {
  line = up_to_nul(line);
  rule = CommandRule{};
  if (line.starts_with('<') && !apply_option_field(line, rule.options)) {
    return RuleLineResult::bad_option;
  }
  // The option characters are name separators, so the name is looked for
  // from the start of the line whether or not it has an option field.
  names::Tokenizer tokens(line);
  if (const auto name = tokens.next(k_name_separators)) {
    rule.pattern = std::string(name->substr(0, k_pattern_length));
  }
  if (const auto program = tokens.next(k_program_separators)) {
    rule.args.emplace_back(*program);
    while (rule.args.size() <= k_max_arguments) {
      const auto argument = tokens.next(k_argument_separators);
      if (!argument) break;
      rule.args.emplace_back(*argument);
    }
  }
  return RuleLineResult::made;
}

SectionEnd read_rule_section(TextReader& reader, RuleList& rules, std::size_t& count,
                             RunStatus& status, platform::Console& console,
                             ReadPosition* position) {
  count = 0;
  std::string_view line;
  ReadPosition unused;
  ReadPosition& at = position ? *position : unused;
  for (; reader.next(line); at.lines_done += line.ends_with('\n') ? 1 : 0) {
    switch (classify_line(line)) {
      case LineKind::comment:
        continue;
      case LineKind::exit_line:
        return SectionEnd::exit_line;
      case LineKind::section_line:
        if (line.ends_with('\n')) ++at.lines_done;
        return SectionEnd::next_section;
      case LineKind::rule:
        break;
    }
    // Memory running out while the rule is made or kept ends the section
    // and the reading: its rules are dropped, those of an earlier section
    // stay. So it is caught here, not by the stage.
    RuleLineResult made = RuleLineResult::no_memory;
    try {
      CommandRule rule;
      made = parse_rule_line(line, rule);
      rule.line = at.lines_done + 1;
      if (made == RuleLineResult::made) {
        rules.push_back(std::move(rule));
        ++count;
        continue;
      }
    } catch (const std::bad_alloc&) {
      made = RuleLineResult::no_memory;
    }
    if (made == RuleLineResult::bad_option) {
      // The rules before the bad line stay; nothing more of the file is read.
      write_line(console, msg::k_bad_option);
      set_status_bit(status, RS_BAD_OPTION);
    } else {
      // A section cut short by a memory shortage keeps no rule and reports
      // none, so its count never claims rules that its list does not hold.
      rules.clear();
      count = 0;
      set_status_bit(status, RS_NO_MEMORY);
    }
    if (position) report_ending_line(console, at, line, made);
    return SectionEnd::error;
  }
  return SectionEnd::end_of_file;
}

RuleCounts read_configuration(Run& run) {
  const std::string& file_name = run.configuration;
  RuleList& active_rules = run.active_rules;
  RuleList& second_rules = run.second_rules;
  RunStatus& status = run.status;
  platform::Console& console = run.console;
  active_rules.clear();
  second_rules.clear();
  RuleCounts counts;
  try {
    platform::Result<platform::InputFile> file = platform::InputFile::open(file_name);
    if (!file) {
      console.write_host(file_name);
      write_line(console, msg::k_no_file);
      report(console, {"cannot open the configuration file ", file_name, ": ", file.error(),
                       "; without rules nothing is run"});
      counts.opened = false;
      return counts;
    }
    TextReader reader(*file);
    ReadPosition position{file_name};
    if (read_rule_section(reader, active_rules, counts.first, status, console, &position) ==
        SectionEnd::next_section) {
      read_rule_section(reader, second_rules, counts.second, status, console, &position);
    }
    if (counts.first == 0 && counts.second == 0 && !(status & RS_NO_MEMORY)) {
      report(console, {"the configuration file ", file_name,
                       " gives no rule (a rule line is \"EXTENSION = PROGRAM ARGUMENTS...\"); "
                       "nothing is run"});
    }
    return counts;
  } catch (const std::bad_alloc&) {
    // The name or the reader's buffer could not be made: no rule at all.
    active_rules.clear();
    second_rules.clear();
    set_status_bit(status, RS_NO_MEMORY);
    return RuleCounts{};
  }
}

bool configure(Run& run) {
  const RuleCounts counts = read_configuration(run);
  if (counts.first > 0 || counts.second > 0) return true;
  if (!counts.opened && run.host.configuration_help) {
    if (const std::string help = run.host.configuration_help(); !help.empty())
      run.console.report(help);
  }
  return false;
}

}  // namespace vexlo
