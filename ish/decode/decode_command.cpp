#include "ish/decode/decode_command.h"

#include "ish/decode/log_decoder.h"
#include "ish/decode/restored_file.h"
#include "ish/dos_time.h"
#include "ish/file_names.h"
#include "ish/thread_count.h"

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

// The store of the restored files, opened when first needed, and tried
// once.
class LazyStore {
 public:
  LazyStore(const DecodeRequest& request, Host& host) : m_request(request), m_host(host) {}

  FileStore* get(std::string& error) {
    if (!m_store && m_error.empty()) m_store = m_host.open_store(m_request.prefix, m_error);
    error = m_error;
    return m_store.get();
  }

 private:
  const DecodeRequest& m_request;
  Host& m_host;
  std::unique_ptr<FileStore> m_store;
  std::string m_error;
};

// Reads a log in bounded memory: the bytes of large files go to pending
// files in the store, and the log's memory is given back as it is read.
class LogTarget : public DecodeTarget {
 public:
  LogTarget(LazyStore& store, InputBytes& input) : m_store(store), m_input(input) {}

  std::unique_ptr<PendingFile> spill_file() override {
    std::string error;
    FileStore* store = m_store.get(error);
    return store ? store->create(error) : nullptr;
  }
  void text_done(std::size_t end) override { m_input.done_with(end); }

 private:
  LazyStore& m_store;
  InputBytes& m_input;
};

class Restorer {
 public:
  explicit Restorer(LazyStore& store) : m_store(store) {}

  // Writes one file if it may be; the report's result word and whether all is well.
  bool restore(RestoredFile& file, std::string& result) {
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
    FileStore* store = m_store.get(error);
    if (!store || !put(*store, file, *name, error)) {
      result = "not written: " + error;
      return false;
    }
    result = "ok" + repaired_note(file.repaired_lines);
    if (!file.warning.empty()) result += " (" + file.warning + ")";
    return true;
  }

 private:
  static bool put(FileStore& store, RestoredFile& file, const std::string& name,
                  std::string& error) {
    const auto time = header_time(file.header);
    if (file.parts.empty()) return store.store(name, file.data, time, error);
    if (file.parts.size() == 1 && file.parts[0].file)
      return file.parts[0].file->commit(name, time, error);
    auto joined = store.create(error);
    if (!joined) return false;
    for (const FilePart& part : file.parts) {
      if (!part.read([&joined](std::span<const unsigned char> bytes) { joined->append(bytes); },
                     error))
        return false;
    }
    return joined->commit(name, time, error);
  }

  LazyStore& m_store;
};

}  // namespace

int run_decode(const DecodeRequest& request, Host& host) {
  const std::string& eol = request.line_end;
  bool all_well = true;
  std::vector<DecodedPiece> pieces;
  LazyStore store(request, host);
  for (const std::string& log : request.logs) {
    std::string error;
    const auto input = host.read_input(log, error);
    if (!input) {
      host.err().write("ish: cannot read " + log + ": " + error + eol);
      all_well = false;
      continue;
    }
    LogTarget target(store, *input);
    auto found = decode_log(input->bytes(), thread_count(), target);
    for (auto& piece : found) pieces.push_back(std::move(piece));
  }
  std::vector<RestoredFile> files = restore_files(std::move(pieces));
  if (files.empty()) {
    // Nothing to restore is no failure: a log often carries no file.
    host.err().write("ish: no ISH file found" + eol);
    return all_well ? 0 : 1;
  }
  Restorer restorer(store);
  for (RestoredFile& file : files) {
    std::string result;
    all_well = restorer.restore(file, result) && all_well;
    host.out().write(host.shown(printable(file.name)) + " " + std::to_string(file.header.size) +
                     " " + result + eol);
  }
  return all_well ? 0 : 1;
}

}  // namespace ish
