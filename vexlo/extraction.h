#pragma once
// The extraction stage: the log's header lines tell which files it
// carries, the ISH decoder is run over the log so those files land in the
// work directory, and the archives among them are expanded
// (archive_expand.h). Only files that this run put in place count as
// delivered (see work_guard.h). The reading of the header lines is also
// the listing's (log_listing.h).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "vexlo/file_entry.h"
#include "vexlo/ish_header.h"

namespace vexlo {

class ProgramRunner;
struct Run;

// The decoder's argument vector: "ish LOG /m [DIR /? DIR /* DIR]".
std::vector<std::string> ish_decoder_argv(const std::string& log,
                                          const std::optional<std::string>& work_dir);

// Runs ish_decoder_argv() in wait mode; true when the result is not 0 (or
// it could not start).
bool run_ish_decoder(const std::string& log, const std::optional<std::string>& work_dir,
                     ProgramRunner& runner);

// Hands the log's header lines, read whole (past a Ctrl-Z, as ish reads
// it) through the line reader that ish decodes with
// (ishformat/lines/header_scan.h), to `header_line` in log order: the
// characters of each "!" and "#" line whose check word holds, found where
// it stands at the start of a line, and also behind control sequences or a
// prefix, wrapped onto the lines after it, in a log with CR line ends or
// converted to UTF-8, or anywhere in a long line. May throw std::bad_alloc.
void for_each_header_line(platform::ByteSource& log,
                          const std::function<void(std::string_view)>& header_line);

// How reading the log's header lines went.
enum class LogRead { read, not_opened };

// One entry per accepted header line of the log, in log order, appended
// to `files` (read with for_each_header_line). A log that does not open
// leaves `files` empty and the system's reason in `why` when it is given.
// May throw std::bad_alloc.
LogRead read_header_names(const std::string& log, IshHeaderDecoder& decoder, FileList& files,
                          std::string* why = nullptr);

// Reads the log's header names, then runs the decoder, unless a name's
// path in the work directory is a protected file (then RS_TOOL_FAILED is
// set, the decoder is not started and the refusal reported). Afterwards
// notes what the decoder restored. A log that cannot be opened sets
// RS_OPEN_FAILED and is reported; the decoder still runs. The run's log
// must be there. May throw std::bad_alloc (then the decoder has not
// started if the names could not all be read).
FileList scan_log(Run& run, IshHeaderDecoder& decoder);

// The whole stage: scan the run's log into its file list, expand the
// archives among the files, then mark every entry restored or not. The
// run's log must be there. A file named by a header line or an archive
// member that this run did not restore sets RS_TOOL_FAILED and is
// reported. When no file was found, "ISHはありませんよ(･_･)/" is written,
// one line on standard error says what the log looks like ("no ISH header
// line in log.txt; its text is UTF-8", the log named as the run's
// `shown_log` says when it is given), and 0 is returned. May throw
// std::bad_alloc (the run sequence then ends the stage, see
// run_sequence.cpp).
std::size_t extract_files(Run& run);

// "no ISH header line in NAME; " and what the first megabyte of the log
// `log` looks like (ishformat/lines/text_look.h); none when it does not
// open.
std::optional<std::string> nothing_found_line(const std::string& log, std::string_view name);

}  // namespace vexlo
