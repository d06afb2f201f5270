#pragma once
// Everything the ish commands need from the host: reading an input,
// storing restored files in a directory, and the two console streams.
// make_system_host() gives the real one (host_posix.cpp or host_win32.cpp,
// whichever the build picks); the tests use ish/testing/fake_host.h.

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ish/byte_sink.h"
#include "ish/pending_file.h"
#include "platform/place_file.h"

namespace ish {

// The bytes of one input, held for as long as the object lives.
class InputBytes {
 public:
  virtual ~InputBytes() = default;
  virtual std::span<const unsigned char> bytes() const = 0;
  // The bytes before offset `end` will not be read again: the memory they
  // take may be given back (they read the same if they are after all).
  virtual void done_with(std::size_t /*end*/) {}
  // Whether the file became shorter while it was read: the bytes past its
  // new end then read as zero bytes, and what was read of it is not to be
  // trusted. Asked once the reading is done.
  virtual bool cut_short() { return false; }
  std::optional<std::time_t> modified;  // of a file; none for standard input
};

// A directory that files are written into. A name is stored whole or not
// at all: never through a symbolic link, never half-written, and never in
// place of anything that has that name unless the store was opened to
// replace existing files (and then never in place of a file it stored).
class FileStore {
 public:
  virtual ~FileStore() = default;
  // Stores `data` under the store's prefix followed by `name` (a name
  // without "/"); `modified` sets its time. `name_taken` when something has
  // that name (see above), `failed` with `error` set when it could not be
  // done; nothing is then left behind.
  virtual StoreResult store(std::string_view name, std::span<const unsigned char> data,
                            std::optional<std::time_t> modified, std::string& error) = 0;
  // A new file to be written bit by bit and stored by its commit(); null
  // with `error` set when none can be made. The default holds the bytes in
  // memory and stores them through store().
  virtual std::unique_ptr<PendingFile> create(std::string& /*error*/) {
    return make_memory_pending_file(*this);
  }
};

// What a store tells of a file that its placer put in place, or did not.
inline StoreResult store_result_of(platform::Placement placement) {
  switch (placement) {
    case platform::Placement::placed:
      return StoreResult::stored;
    case platform::Placement::name_taken:
      return StoreResult::name_taken;
    case platform::Placement::failed:
      break;
  }
  return StoreResult::failed;
}

class Host {
 public:
  virtual ~Host() = default;
  // The bytes of file `path`, or of standard input for "-"; null with
  // `error` set when it cannot be read. Only a regular file is read: a
  // directory, a FIFO or a device is refused at once, never waited on.
  virtual std::unique_ptr<InputBytes> read_input(const std::string& path, std::string& error) = 0;
  // A store for paths that begin with `prefix`: a plain prefix, so "dir/"
  // stores in dir, "dir/x" stores dir/xNAME, and "" the current directory.
  // `existing` says what a taken name gets. Null with `error` set when its
  // directory cannot be opened.
  virtual std::unique_ptr<FileStore> open_store(const std::string& prefix,
                                                platform::ExistingFiles existing,
                                                std::string& error) = 0;
  // Whether `path` names an existing directory (through symbolic links).
  virtual bool is_directory(const std::string& path) = 0;
  // Makes the directory `path` and the missing ones above it (mkdir -p);
  // false with `error` set to the system's reason when it is no directory
  // afterwards.
  virtual bool make_directories(const std::string& path, std::string& error) = 0;
  virtual ByteSink& out() = 0;
  virtual ByteSink& err() = 0;

  // A Shift-JIS name (of a header) as ish's own lines show it: in UTF-8
  // where the locale's character set is UTF-8; as it is by default.
  virtual std::string shown(std::string_view name) { return std::string(name); }
  // The name under which a restored file whose header names it `name` (a
  // Shift-JIS base name) is stored: the one the host writes for it (see
  // platform/host_names.h). The name itself by default.
  virtual std::string file_name(std::string_view name) { return std::string(name); }
  // A name of this host (of a file to encode) in the Shift-JIS that a
  // header and the ISH text carry: converted from UTF-8 where the locale's
  // character set is UTF-8, and none when it has no Shift-JIS form (such a
  // name is kept as it is and cut only between its UTF-8 characters). The
  // name itself by default.
  virtual std::optional<std::string> header_name(std::string_view name) {
    return std::string(name);
  }
};

// The host this program runs on. On a host with signals, from here on a
// signal that ends the program (SIGTERM, SIGINT, SIGHUP) first removes
// the temporary files being written, and a file size limit makes a write
// fail instead of ending the program.
std::unique_ptr<Host> make_system_host();

}  // namespace ish
