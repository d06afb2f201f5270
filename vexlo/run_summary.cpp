#include "vexlo/run_summary.h"

#include <algorithm>

#include "names/paths.h"

namespace vexlo {

namespace {

std::string files_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

// The troubles of the run that are no command's, by their status bits.
void add_troubles(RunStatus status, const KeptFiles& kept, std::string_view directory,
                  std::vector<std::string>& parts) {
  if (status & RS_TOOL_FAILED) {
    const std::size_t there = kept.already_there.size();
    parts.push_back(there == 0
                        ? std::string("ish or lha")
                        : "ish or lha (" + files_text(there) + (there == 1 ? " was" : " were") +
                              " already in " + shown_directory(directory) + ")");
  }
  if (status & RS_BAD_OPTION) parts.emplace_back("a bad option field");
  if (status & RS_OPEN_FAILED) parts.emplace_back("a file that did not open");
  if (status & RS_NO_MEMORY) parts.emplace_back("memory");
}

}  // namespace

void count_failure(std::vector<FailedCommand>& failed, const std::string& program) {
  const auto found = std::find_if(failed.begin(), failed.end(),
                                  [&](const FailedCommand& f) { return f.program == program; });
  if (found != failed.end()) {
    ++found->files;
  } else {
    failed.push_back({program, 1});
  }
}

std::string run_summary(const FileList& files, std::size_t deleted,
                        const std::vector<FailedCommand>& failed, RunStatus status,
                        bool interrupted, const KeptFiles& extraction, std::string_view directory) {
  std::size_t restored = extraction.archives.size();
  std::size_t handled = 0;
  for (const FileEntry& entry : files) {
    if (!entry.restored || !names::names_a_file(entry.name)) continue;
    ++restored;
    if (entry.result && is_success(*entry.result, entry.options)) ++handled;
  }
  const std::size_t kept = restored > deleted ? restored - deleted : 0;
  std::string line = files_text(restored) + " restored, " + std::to_string(handled) + " handled, " +
                     std::to_string(kept) + " kept, " + std::to_string(deleted) + " deleted";
  if (interrupted) line += " (Ctrl-C ended the commands)";
  std::vector<std::string> parts;
  for (const FailedCommand& command : failed) {
    parts.push_back(command.program + " (" + files_text(command.files) + ")");
  }
  add_troubles(status, extraction, directory, parts);
  if (parts.empty()) return line + "; nothing failed";
  line += "; failed: ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += ", ";
    line += parts[i];
  }
  return line;
}

}  // namespace vexlo
