#include "ish/decode_command.h"

#include "ish/dos_time.h"
#include "ish/file_names.h"
#include "ish/log_decoder.h"
#include "ish/restored_file.h"

namespace ish {

namespace {

// A name as it can be shown on a console: control bytes become "?".
std::string printable(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return text;
}

std::string repaired_note(std::size_t lines) {
  if (lines == 0) return {};
  return lines == 1 ? ", 1 line repaired" : ", " + std::to_string(lines) + " lines repaired";
}

class Restorer {
 public:
  Restorer(const DecodeRequest& request, Host& host) : m_request(request), m_host(host) {}

  // Writes one file if it may be; the report's result word and whether all is well.
  bool restore(const RestoredFile& file, std::string& result) {
    if (!file.verified) {
      result = "damaged: " + file.problem;
      return false;
    }
    const auto name = output_file_name(file.name);
    if (!name) {
      result = "refused: the name leads outside the directory";
      return false;
    }
    std::string error;
    if (!open_store(error) || !m_store->store(*name, file.data, header_time(file.header), error)) {
      result = "not written: " + error;
      return false;
    }
    result = "ok" + repaired_note(file.repaired_lines);
    if (!file.warning.empty()) result += " (" + file.warning + ")";
    return true;
  }

 private:
  bool open_store(std::string& error) {
    if (!m_store && m_store_error.empty()) {
      m_store = m_host.open_store(m_request.prefix, m_store_error);
    }
    error = m_store_error;
    return m_store != nullptr;
  }

  const DecodeRequest& m_request;
  Host& m_host;
  std::unique_ptr<FileStore> m_store;
  std::string m_store_error;
};

}  // namespace

int run_decode(const DecodeRequest& request, Host& host) {
  const std::string& eol = request.line_end;
  bool all_well = true;
  std::vector<DecodedPiece> pieces;
  for (const std::string& log : request.logs) {
    std::string error;
    const auto input = host.read_input(log, error);
    if (!input) {
      host.err().write("ish: cannot read " + log + ": " + error + eol);
      all_well = false;
      continue;
    }
    auto found = decode_log(input->bytes());
    for (auto& piece : found) pieces.push_back(std::move(piece));
  }
  const std::vector<RestoredFile> files = restore_files(std::move(pieces));
  if (files.empty()) {
    // Nothing to restore is no failure: a log often carries no file.
    host.err().write("ish: no ISH file found" + eol);
    return all_well ? 0 : 1;
  }
  Restorer restorer(request, host);
  for (const RestoredFile& file : files) {
    std::string result;
    all_well = restorer.restore(file, result) && all_well;
    host.out().write(printable(file.name) + " " + std::to_string(file.header.size) + " " + result +
                     eol);
  }
  return all_well ? 0 : 1;
}

}  // namespace ish
