#pragma once
// A file being written under a name of its own, put in place under its
// real name by commit(), and gone without a trace if it never is.

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ish {

class FileStore;

// What became of a file handed over to be put in place.
enum class StoreResult {
  stored,
  name_taken,  // something has the name already and was kept
  failed,      // with the reason in `error`
};

class PendingFile {
 public:
  virtual ~PendingFile() = default;
  // Adds bytes at the end. A write that fails is remembered: commit() and
  // read_back() then fail with its error.
  virtual void append(std::span<const unsigned char> bytes) = 0;
  // The same for bytes whose room the file may keep: `bytes` comes back
  // empty. A file that writes in the background takes them as they are,
  // so the caller does not wait for them to be written.
  virtual void append_taking(std::vector<unsigned char>& bytes) {
    append(bytes);
    bytes = {};
  }
  // Nothing more is appended for a while: what is held for writing goes
  // out, and what writing needs meanwhile (a thread) is given back.
  virtual void pause_appending() {}
  // Hands what was appended, in order and in pieces, to `use`; false with
  // `error` set when it cannot be read.
  virtual bool read_back(const std::function<void(std::span<const unsigned char>)>& use,
                         std::string& error) = 0;
  // Puts the file in place as `name` (as FileStore::store does), with
  // `modified` as its time. Unless `stored`, the file is then gone. Called
  // at most once.
  virtual StoreResult commit(std::string_view name, std::optional<std::time_t> modified,
                             std::string& error) = 0;
};

// A pending file held in memory that commits through `store.store()`: for
// stores that keep nothing on disk.
std::unique_ptr<PendingFile> make_memory_pending_file(FileStore& store);

}  // namespace ish
