#pragma once
// The extraction stage: the ISH decoder is run over the log so the carried
// files land in the work directory, and the log is read to learn from its
// header lines which files those are.

#include <cstddef>
#include <optional>
#include <string>

#include "opener/file_entry.h"
#include "opener/ish_header.h"
#include "opener/run_status.h"

namespace vexlo {

class Console;
class ProgramRunner;

// Runs "ish LOG /m [DIR /? DIR /* DIR]" in wait mode; true when the result
// is not 0 (or it could not start).
bool run_ish_decoder(const std::string& log, const std::optional<std::string>& work_dir,
                     ProgramRunner& runner);

// Runs the decoder, then lists one entry per accepted header line in log
// order. A log that cannot be opened sets RS_OPEN_FAILED; memory running
// out sets RS_NO_MEMORY; both give the empty list.
FileList scan_log(const std::string& log, const std::optional<std::string>& work_dir,
                  ProgramRunner& runner, IshHeaderDecoder& decoder, RunStatus& status);

// The whole stage: scan, then expand the archives among the files. When no
// file was found, "ISHはありませんよ(･_･)/" is written and 0 returned.
std::size_t extract_files(const std::string& log, const std::optional<std::string>& work_dir,
                          FileList& file_list, ProgramRunner& runner, Console& console,
                          RunStatus& status);

}  // namespace vexlo
