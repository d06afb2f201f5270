#pragma once
// The line that ends a run on a terminal: how many of its files were
// restored, handled by a successful command, kept and deleted, and what
// failed. It counts what the work directory holds afterwards: an archive
// that stays is a file restored and kept.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vexlo/file_entry.h"
#include "vexlo/kept_files.h"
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
// when Ctrl-C ended the command stage. The archives of `kept` count as
// restored and kept; its files already there, in `directory`, are named
// as the reason that ish or lha failed. May throw std::bad_alloc.
std::string run_summary(const FileList& files, std::size_t deleted,
                        const std::vector<FailedCommand>& failed, RunStatus status,
                        bool interrupted, const KeptFiles& kept = {},
                        std::string_view directory = "");

}  // namespace vexlo
