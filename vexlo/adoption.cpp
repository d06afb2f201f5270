#include "vexlo/adoption.h"

#include <string>
#include <utility>
#include <vector>

#include "names/paths.h"
#include "vexlo/host/console.h"
#include "vexlo/report_lines.h"
#include "vexlo/run.h"
#include "vexlo/work_guard.h"

namespace vexlo {

bool adopt_instructions(Run& run) {
  if (run.replacement_list.empty()) return true;
  run.file_list = std::move(run.replacement_list);
  run.replacement_list.clear();
  std::vector<std::string> lines;
  for (FileEntry& entry : run.file_list) {
    entry.origin = EntryOrigin::instructions;
    const NameFit fit = take_restored_file(entry, run.guard, true);
    if (fit == NameFit::one || !names::names_a_file(entry.name)) continue;
    if (fit == NameFit::none) set_status_bit(run.status, RS_TOOL_FAILED);
    lines.push_back(fit == NameFit::none ? report::not_restored(run.console.shown(entry.name))
                                         : report::ambiguous(run.console.shown(entry.name)));
  }
  run.console.report_lines(lines);
  if (!run.second_rules.empty()) run.active_rules = std::move(run.second_rules);
  run.pause.timed_pause(0);
  return true;
}

}  // namespace vexlo
