#include "ish/decode/decode_command.h"

#include <map>
#include <tuple>

#include "ish/decode/log_decoder.h"
#include "ish/decode/restored_file.h"
#include "ish/file_names.h"
#include "ish/thread_count.h"
#include "ishformat/codec/crc16.h"
#include "ishformat/codec/crc32.h"
#include "ishformat/dos_time.h"
#include "ishformat/lines/text_look.h"
#include "names/sjis.h"

namespace ish {

namespace {

// How a file was recovered, when it took more than reading its lines as
// they stood: ", 3 lines repaired from 2 copies", ", EUC-JP converted".
std::string recovery_note(const RestoredFile& file) {
  std::string note;
  const std::size_t lines = file.repaired_lines;
  if (lines != 0) {
    note = lines == 1 ? ", 1 line repaired" : ", " + std::to_string(lines) + " lines repaired";
    if (file.copies > 1) note += " from " + std::to_string(file.copies) + " copies";
  }
  if (file.euc_jp) note += ", EUC-JP converted";
  if (file.iso_2022_jp) note += ", ISO-2022-JP converted";
  if (file.utf_8) note += ", UTF-8 converted";
  if (file.web_page) note += ", web page text read";
  return note;
}

// What was looked for in a log that held no file, and what the log looks
// like: "no ISH header line in log.txt; its text is UTF-8".
std::string nothing_found(const std::string& log, std::span<const unsigned char> bytes) {
  constexpr std::size_t k_looked_at = 4 << 20;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                              std::min(bytes.size(), k_looked_at));
  const std::string name = log == "-" ? "standard input" : log;
  return "no ISH header line in " + name + "; " + lines::describe(lines::look_of(text));
}

// The store of the restored files, opened when first needed, and tried
// once.
class LazyStore {
 public:
  LazyStore(const DecodeRequest& request, Host& host) : m_request(request), m_host(host) {}

  FileStore* get(std::string& error) {
    if (!m_store && m_error.empty())
      m_store = m_host.open_store(m_request.prefix, m_request.existing, m_error);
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
class Restorer;

// The files written ahead of the others (Restorer::land) while more is
// read, so that a later file's temporary bytes never take the room of an
// earlier file on a disk that fills up: the first of the run's files, in
// order, each with the result of its writing.
struct Landed {
  std::vector<std::pair<bool, std::string>> results;
};

class LogTarget : public DecodeTarget {
 public:
  LogTarget(LazyStore& store, InputBytes& input, const std::vector<DecodedPiece>& earlier,
            Restorer& restorer, Landed& landed)
      : m_store(store),
        m_input(input),
        m_earlier(earlier),
        m_restorer(restorer),
        m_landed(landed) {}

  void before_spill(const std::vector<DecodedPiece>& done) override;

  std::unique_ptr<PendingFile> spill_file() override {
    std::string error;
    FileStore* store = m_store.get(error);
    return store ? store->create(error) : nullptr;
  }
  void text_done(std::size_t end) override { m_input.done_with(end); }

 private:
  LazyStore& m_store;
  InputBytes& m_input;
  const std::vector<DecodedPiece>& m_earlier;  // of the logs read before
  Restorer& m_restorer;
  Landed& m_landed;
};

// What tells two files of one name apart: their size and two CRCs of their
// bytes, taken here (not the ones their headers claim). Two different
// files that agree in all three are taken for one: the second is then not
// written, which keeps the first whatever it is; nothing is ever written
// over a file on this word.
using Digest = std::tuple<std::uint64_t, std::uint32_t, std::uint16_t>;

std::optional<Digest> digest_of(const RestoredFile& file) {
  std::uint64_t size = 0;
  std::uint32_t crc32 = k_crc32_init;
  std::uint16_t crc16 = k_crc16_init;
  const auto add = [&](std::span<const unsigned char> bytes) {
    size += bytes.size();
    crc32 = crc32_update(crc32, bytes);
    crc16 = crc16_update(crc16, bytes);
  };
  if (file.parts.empty()) add(file.data);
  for (const FilePart& part : file.parts) {
    std::string error;
    if (!part.read(add, error)) return std::nullopt;
  }
  return Digest{size, crc32, crc16};
}

// Which part of the run's lines a file of the prefix is told by: the
// directory as typed ("the current directory" for none) and the name the
// file has in it.
struct Place {
  std::string directory;
  std::string name;
};

Place place_of(const std::string& prefix, const std::string& name, Host& host) {
  const std::size_t split = directory_length(prefix);
  const std::string directory = prefix.substr(0, split);
  return {directory.empty() ? "the current directory" : names::without_control_bytes(directory),
          names::without_control_bytes(prefix.substr(split)) +
              host.shown(names::without_control_bytes(name))};
}

class Restorer {
 public:
  Restorer(const DecodeRequest& request, LazyStore& store, Host& host)
      : m_request(request), m_store(store), m_host(host) {}

  // The files of a name that more than one file has: their bytes are told
  // apart before the first is written (its bytes are gone from here then).
  void note_repeated_names(const std::vector<RestoredFile>& files) {
    std::map<std::string, std::size_t> counts;
    for (const RestoredFile& file : files) {
      if (const auto name = output_file_name(file.name); name && file.verified) ++counts[*name];
    }
    for (const RestoredFile& file : files) {
      const auto name = output_file_name(file.name);
      if (name && file.verified && counts[*name] > 1) m_digests[&file] = digest_of(file);
    }
  }

  // Writes one file if it may be; the report's result word and whether all is well.
  bool restore(RestoredFile& file, std::string& result) {
    if (!file.verified) {
      result = "damaged: " + file.problem;
      if (file.other_copies != 0) {
        tell(m_host.shown(names::without_control_bytes(file.name)) +
             " came in copies that differ under one header: none of them passed its checks");
      }
      return false;
    }
    return told(file, write(file, result), result);
  }

  // Writes a file ahead of the others, while more is read (ready_files):
  // `result` and what this returns are those of its writing, for
  // restored() once every log is read.
  bool land(RestoredFile& file, std::string& result) {
    m_digests[&file] = digest_of(file);
    const bool written = write(file, result);
    m_digests.erase(&file);
    return written;
  }
  // The same file, found again once every log is read, that land() wrote
  // (`written`, `result`): what it was not told then.
  bool restored(RestoredFile& file, bool written, std::string& result) {
    return told(file, written, result);
  }

 private:
  // What is to be told of a file written (or not) beyond its writing.
  bool told(RestoredFile& file, bool written, std::string& result) {
    if (!written || (file.warning.empty() && file.other_copies == 0)) return written;
    const Place place = place_of(m_request.prefix, *output_file_name(file.name), m_host);
    if (!file.warning.empty()) {
      // Not "ok": the bytes are written as the other checks found them.
      result = "written, but not intact: " + file.warning + recovery_note(file);
      tell(place.name + " in " + place.directory + " was written, but its " + file.warning +
           " (its CRC-16 checks hold)");
    }
    if (file.other_copies != 0) {
      const std::string others = file.other_copies == 1
                                     ? "1 other copy"
                                     : std::to_string(file.other_copies) + " other copies";
      result += ", " + others + " under its header differing: not written";
      tell(place.name +
           " came in copies that differ under one header: the first that passed its "
           "checks, in " +
           place.directory + ", was written and " + others + " not");
    }
    return false;
  }

  // Writes a verified file if it may be.
  bool write(RestoredFile& file, std::string& result) {
    const auto name = output_file_name(file.name);
    if (!name) {
      result = "refused: the name leads outside the directory";
      return false;
    }
    if (const auto earlier = m_written.find(*name); earlier != m_written.end())
      return again(file, *name, earlier->second, result);
    std::string error;
    FileStore* store = m_store.get(error);
    // The file goes in under the name the host writes for it.
    const std::string on_disk = m_host.file_name(*name);
    const StoreResult stored = store ? put(*store, file, on_disk, error) : StoreResult::failed;
    if (const auto earlier = m_on_disk.find(on_disk);
        stored == StoreResult::name_taken && earlier != m_on_disk.end()) {
      // Another name of this log that the host writes the same way.
      return same_name_on_disk(*name, earlier->second, result);
    }
    if (stored == StoreResult::name_taken && written_ignoring_case(*name)) {
      // A file system that ignores case took it for the name of a file
      // this run wrote.
      return different(*name, result);
    }
    if (stored == StoreResult::name_taken) {
      const Place place = place_of(m_request.prefix, *name, m_host);
      result =
          "not written: a file of that name is already in " + place.directory + " and was kept";
      tell(place.name + " is already in " + place.directory + " and was kept: " + advice());
      return false;
    }
    if (stored == StoreResult::failed) {
      result = "not written: " + error;
      tell(m_host.shown(names::without_control_bytes(file.name)) + " not written: " + error);
      return false;
    }
    m_written[*name] = digest(file);
    m_on_disk.emplace(on_disk, *name);
    result = "ok" + recovery_note(file);
    return true;
  }

  // A second file of a name this run restored already. A log often
  // carries one file twice (posted again): the same bytes are that file,
  // written once. Different bytes are another file, and the first one
  // stays.
  bool again(const RestoredFile& file, const std::string& name, const std::optional<Digest>& first,
             std::string& result) {
    const std::optional<Digest> second = digest(file);
    if (first && second && *first == *second) {
      result = "ok (the same file again, written once)";
      return true;
    }
    return different(name, result);
  }

  bool different(const std::string& name, std::string& result) {
    const Place place = place_of(m_request.prefix, name, m_host);
    result = "not written: a different file of that name was restored before it";
    tell(place.name + " came twice with different contents: the first one, in " + place.directory +
         ", was kept and this one not written");
    return false;
  }

  bool same_name_on_disk(const std::string& name, const std::string& earlier, std::string& result) {
    const Place place = place_of(m_request.prefix, name, m_host);
    result = "not written: another file of this run has that name on disk";
    tell(place.name + " not written: " + m_host.shown(names::without_control_bytes(earlier)) +
         ", restored before it in this run, has the same name on disk in " + place.directory +
         " and was kept");
    return false;
  }

  // Whether a name this run restored is `name` but for the case of its
  // letters A-Z.
  bool written_ignoring_case(const std::string& name) const {
    const auto folded = [](std::string text) {
      for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return text;
    };
    const std::string wanted = folded(name);
    for (const auto& [written, digest] : m_written) {
      if (folded(written) == wanted) return true;
    }
    return false;
  }

  std::optional<Digest> digest(const RestoredFile& file) const {
    const auto it = m_digests.find(&file);
    return it == m_digests.end() ? std::nullopt : it->second;
  }

  std::string advice() const {
    if (m_request.existing == platform::ExistingFiles::replace)
      return "it was written in this run";  // -o spares only those
    return m_request.prefix_may_be_directory ? "use an empty work directory"
                                             : "use an empty directory, or -o to replace it";
  }

  void tell(const std::string& line) { m_host.err().write("ish: " + line + m_request.line_end); }

  static StoreResult put(FileStore& store, RestoredFile& file, const std::string& name,
                         std::string& error) {
    const auto time = header_time(file.header);
    if (file.parts.empty()) return store.store(name, file.data, time, error);
    if (file.parts.size() == 1 && file.parts[0].file)
      return file.parts[0].file->commit(name, time, error);
    auto joined = store.create(error);
    if (!joined) return StoreResult::failed;
    for (const FilePart& part : file.parts) {
      if (!part.read([&joined](std::span<const unsigned char> bytes) { joined->append(bytes); },
                     error))
        return StoreResult::failed;
    }
    return joined->commit(name, time, error);
  }

  const DecodeRequest& m_request;
  LazyStore& m_store;
  Host& m_host;
  std::map<const RestoredFile*, std::optional<Digest>> m_digests;
  std::map<std::string, std::optional<Digest>> m_written;  // names this run restored
  std::map<std::string, std::string> m_on_disk;            // the names they have on disk, to theirs
};

void LogTarget::before_spill(const std::vector<DecodedPiece>& done) {
  // A log cut short so far restores nothing of it (run_decode); one cut
  // later was whole where these pieces were read.
  if (m_input.cut_short()) return;
  std::vector<const DecodedPiece*> pieces;
  pieces.reserve(m_earlier.size() + done.size());
  for (const DecodedPiece& piece : m_earlier) pieces.push_back(&piece);
  for (const DecodedPiece& piece : done) pieces.push_back(&piece);
  for (RestoredFile& file : ready_files(pieces, m_landed.results.size())) {
    std::string result;
    const bool written = m_restorer.land(file, result);
    m_landed.results.emplace_back(written, std::move(result));
  }
}

}  // namespace

int run_decode(const DecodeRequest& request, Host& host) {
  const std::string& eol = request.line_end;
  bool all_well = true;
  std::vector<DecodedPiece> pieces;
  LazyStore store(request, host);
  std::vector<std::string> nothing_in;  // what the logs without a file look like
  Restorer restorer(request, store, host);
  Landed landed;
  for (const std::string& log : request.logs) {
    std::string error;
    const auto input = host.read_input(log, error);
    if (!input) {
      host.err().write("ish: cannot read " + log + ": " + error + eol);
      all_well = false;
      continue;
    }
    LogTarget target(store, *input, pieces, restorer, landed);
    auto found = decode_log(input->bytes(), thread_count(), target);
    if (input->cut_short()) {
      // What was read may be any mix of the old and the new text: none of
      // it is restored (its temporary files go with the pieces).
      host.err().write("ish: " + log + " became shorter while it was read: nothing of it restored" +
                       eol);
      all_well = false;
      continue;
    }
    if (found.empty()) nothing_in.push_back(nothing_found(log, input->bytes()));
    for (auto& piece : found) pieces.push_back(std::move(piece));
  }
  // A file mended from several copies and too large for memory is put
  // together in a pending file of the store.
  const NewPendingFile new_file = [&store]() -> std::unique_ptr<PendingFile> {
    std::string error;
    FileStore* files = store.get(error);
    return files ? files->create(error) : nullptr;
  };
  std::vector<RestoredFile> files = restore_files(std::move(pieces), new_file);
  if (files.empty()) {
    // Nothing to restore is no failure: a log often carries no file.
    for (const std::string& line : nothing_in) host.err().write("ish: " + line + eol);
    if (nothing_in.empty()) host.err().write("ish: no ISH file found" + eol);  // none was read
    return all_well ? 0 : 1;
  }
  restorer.note_repeated_names(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    RestoredFile& file = files[i];
    std::string result;
    if (i < landed.results.size()) {
      result = landed.results[i].second;
      all_well = restorer.restored(file, landed.results[i].first, result) && all_well;
    } else {
      all_well = restorer.restore(file, result) && all_well;
    }
    host.out().write(host.shown(names::without_control_bytes(file.name)) + " " +
                     std::to_string(file.header.size) + " " + result + eol);
  }
  return all_well ? 0 : 1;
}

}  // namespace ish
