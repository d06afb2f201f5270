#include "opener/log_scan.h"

#include <new>
#include <vector>

#include "opener/archive_expand.h"
#include "opener/messages.h"
#include "opener/platform/console.h"
#include "opener/platform/files.h"
#include "opener/run_program.h"
#include "opener/text_reader.h"

namespace vexlo {

bool run_ish_decoder(const std::string& log, const std::optional<std::string>& work_dir,
                     ProgramRunner& runner) {
  std::vector<std::string> argv{"ish", log, "/m"};
  if (work_dir) argv.insert(argv.end(), {*work_dir, "/?", *work_dir, "/*", *work_dir});
  return runner.run_own(argv) != 0;
}

FileList scan_log(const std::string& log, const std::optional<std::string>& work_dir,
                  ProgramRunner& runner, IshHeaderDecoder& decoder, RunStatus& status) {
  if (run_ish_decoder(log, work_dir, runner)) set_status_bit(status, RS_TOOL_FAILED);
  auto file = InputFile::open(log);
  if (!file) {
    set_status_bit(status, RS_OPEN_FAILED);
    return {};
  }
  FileList files;
  try {
    TextReader reader(*file);
    // Only pieces that begin with "!" can be header lines; the reader passes
    // over the others without forming them.
    for (std::string_view piece; reader.next_beginning_with('!', piece);) {
      if (auto name = decoder.decode_ish_header_line(piece)) files.push_back(FileEntry{std::move(*name)});
    }
  } catch (const std::bad_alloc&) {
    set_status_bit(status, RS_NO_MEMORY);
    return {};
  }
  return files;
}

std::size_t extract_files(const std::string& log, const std::optional<std::string>& work_dir,
                          FileList& file_list, ProgramRunner& runner, Console& console,
                          RunStatus& status) {
  IshHeaderDecoder decoder;
  file_list = scan_log(log, work_dir, runner, decoder, status);
  if (file_list.empty()) {
    console.write(msg::k_no_ish);
    console.write(msg::k_crlf);
    return 0;
  }
  return expand_archives(file_list, file_list.size(), work_dir, runner, console, status);
}

}  // namespace vexlo
