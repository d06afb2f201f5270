#pragma once
// The line that ends a run on a terminal: how many of its files were
// restored, handled by a successful command, kept and deleted, and what
// failed.

#include <cstddef>
#include <string>
#include <vector>

#include "vexlo/file_entry.h"
#include "vexlo/run_status.h"

namespace vexlo {

// A program whose command failed (or did not start), with the number of
// files it failed for.
struct FailedCommand {
  std::string program;
  std::size_t files = 0;
};

// Counts a failed command of `program` in `failed`, which keeps the order
// in which the programs first failed. May throw std::bad_alloc.
void count_failure(std::vector<FailedCommand>& failed, const std::string& program);

// The summary line (for standard error, without "vexlo: ") of a run that
// ended with `files` and `status`, after `deleted` deletions; `interrupted`
// when Ctrl-C ended the command stage. May throw std::bad_alloc.
std::string run_summary(const FileList& files, std::size_t deleted,
                        const std::vector<FailedCommand>& failed, RunStatus status,
                        bool interrupted);

}  // namespace vexlo
