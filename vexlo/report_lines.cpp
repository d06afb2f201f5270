#include "vexlo/report_lines.h"

namespace vexlo::report {

namespace {

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line += part;
  return line;
}

}  // namespace

std::string log_not_opened(std::string_view log, std::string_view why) {
  return joined({"cannot open the log ", log, ": ", why});
}

std::string not_restored(std::string_view name) {
  return joined({name, " was not restored by this run: listed, but not opened and not deleted"});
}

std::string ambiguous(std::string_view name) {
  return joined({name,
                 " fits more than one file restored by this run (their names differ only in "
                 "case): listed, but not opened and not deleted"});
}

std::string list_dropped(std::string_view earlier, std::string_view later, bool restored) {
  return joined({"the list of ", earlier, " is not used: the instruction file ", later,
                 " after it ", restored ? "did not open" : "was not restored by this run"});
}

std::string collision(std::string_view name, std::string_view first) {
  return joined({name, " has the same name on disk as ", first,
                 ", named before it, whose file is there: listed, but not opened and not deleted"});
}

std::string instructions_capped(std::string_view name, std::size_t limit) {
  const std::string count = std::to_string(limit);
  return joined({"the instruction file ", name, " holds more than ", count,
                 " entries: only the first ", count, " are used"});
}

std::string left_out(std::string_view member, std::string_view archive) {
  return joined({"lha did not extract ", member, " from ", archive});
}

std::string archive_kept(std::string_view archive) {
  return joined({archive, " is kept: it was not fully extracted"});
}

std::string refused(std::string_view program, std::string_view name) {
  return joined({program, " not started: ", name,
                 " would land on the log, a place vexlo reads its configuration from, or vexlo "
                 "or one of its programs (ish, lha, qorvet)"});
}

}  // namespace vexlo::report
