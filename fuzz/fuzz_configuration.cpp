// Feeds any bytes to the configuration reader as the text of a configuration
// file: both sections are read, and every rule is then offered a few file
// names, so the rule cutting and the command building see hostile rules.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "names/paths.h"
#include "vexlo/command_select.h"
#include "vexlo/configuration.h"
#include "vexlo/testing/fake_console.h"
#include "vexlo/testing/run_over_fakes.h"
#include "vexlo/text_reader.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_rules(const vexlo::RuleList& rules, std::size_t count) {
  check(rules.size() == count);
  for (const auto& rule : rules) {
    check(rule.pattern.size() <= vexlo::k_pattern_length);
    check(rule.args.size() <= vexlo::k_max_arguments + 1);
    check(rule.pattern.find('\0') == std::string::npos);
    for (const auto& text : rule.args) check(!text.empty() && text.find('\0') == std::string::npos);
  }
}

void select_for_some_files(const vexlo::RuleList& rules) {
  static const char* const k_names[] = {"DATA.LZH",   "README",       ".lzh",       "..",
                                        "SUB\\A.TXT", "\x95\x5C.TXT", "X.ABCDEFGHI"};
  vexlo::testing::RunOverFakes fakes(std::string("/work/"));
  fakes.run.active_rules = rules;
  for (const char* name : k_names) {
    vexlo::FileEntry entry{name};
    std::vector<std::string> command;
    const bool run = vexlo::select_command(fakes.run, entry, command);
    check(command.size() <= vexlo::k_max_arguments + 1);
    check(!run || names::names_a_file(entry.name));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vexlo::TextReader reader(text);
  vexlo::testing::FakeConsole console;
  vexlo::RunStatus status = vexlo::k_initial_run_status;
  vexlo::RuleList first, second;
  std::size_t first_count = 0, second_count = 0;
  vexlo::read_rule_section(reader, first, first_count, status, console);
  vexlo::read_rule_section(reader, second, second_count, status, console);
  check((status & ~(vexlo::k_initial_run_status | vexlo::RS_BAD_OPTION)) == 0);
  check_rules(first, first_count);
  check_rules(second, second_count);
  select_for_some_files(first);
  select_for_some_files(second);
  return 0;
}
