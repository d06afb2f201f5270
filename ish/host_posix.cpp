#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ish/background_writer.h"
#include "ish/buffered_sink.h"
#include "ish/host.h"
#include "ish/mapped_input_posix.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/place_file.h"
#include "platform/sjis_utf8.h"
#include "platform/temporary_files_posix.h"
#include "platform/unique_fd.h"

namespace ish {

namespace {

std::string system_error(int error) { return std::strerror(error); }

using platform::UniqueFd;

// A log mapped into memory. Should the file become shorter while it is
// read, the pages past its new end read as zero bytes instead of ending
// ish (see mapped_input_posix.h), and cut_short() tells.
class MappedInput : public InputBytes {
 public:
  MappedInput(int fd, void* address, std::size_t size)
      : m_fd(fd), m_address(address), m_size(size) {
    m_range.enter(address, size);
    ::madvise(address, size, MADV_SEQUENTIAL);
  }
  ~MappedInput() override {
    m_range.forget();
    ::munmap(m_address, m_size);
  }
  std::span<const unsigned char> bytes() const override {
    return {static_cast<const unsigned char*>(m_address), m_size};
  }
  bool cut_short() override {
    struct stat st {};
    const bool shorter = ::fstat(m_fd.get(), &st) == 0 && st.st_size >= 0 &&
                         static_cast<std::size_t>(st.st_size) < m_size;
    return m_range.faulted() || shorter;
  }
  // The pages read are dropped from the mapping (the file's own pages stay
  // in the page cache), so a log of any size takes little memory.
  void done_with(std::size_t end) override {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t upto = std::min(end, m_size) / page * page;
    // Each call makes every processor running a thread of ours drop the
    // pages from its address cache: done a few megabytes at a time.
    if (upto <= m_released) return;
    if (upto < m_released + k_release_step && upto < m_size / page * page) return;
    ::madvise(static_cast<unsigned char*>(m_address) + m_released, upto - m_released,
              MADV_DONTNEED);
    m_released = upto;
  }

 private:
  UniqueFd m_fd;
  void* m_address;
  std::size_t m_size;
  MappedRange m_range;
  static constexpr std::size_t k_release_step = 4 << 20;
  std::size_t m_released = 0;  // bytes at the start given back
};

class BufferedInput : public InputBytes {
 public:
  std::span<const unsigned char> bytes() const override { return m_bytes; }
  std::vector<unsigned char> m_bytes;
};

bool read_all(int fd, std::vector<unsigned char>& bytes, std::string& error) {
  constexpr std::size_t k_chunk = 1 << 20;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + k_chunk);
    const ssize_t n = ::read(fd, bytes.data() + at, k_chunk);
    if (n < 0 && errno == EINTR) {
      bytes.resize(at);
      continue;
    }
    if (n < 0) {
      error = system_error(errno);
      return false;
    }
    bytes.resize(at + static_cast<std::size_t>(n));
    if (n == 0) return true;
  }
}

bool write_all(int fd, std::span<const unsigned char> data, std::string& error) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = system_error(errno);
      return false;
    }
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// A file by device and inode: the logs being read are never replaced.
struct FileId {
  dev_t device;
  ino_t inode;
};
using FileIds = std::vector<FileId>;

class DirectoryStore;

// A temporary file in the store's directory, written through a buffer (the
// decoder appends a line's bytes at a time) and put in place under its
// name by the store's placer.
class DirectoryPendingFile : public PendingFile {
 public:
  DirectoryPendingFile(DirectoryStore& store, int fd, std::string name,
                       std::unique_ptr<platform::TemporaryEntry> entry)
      : m_store(store), m_fd(fd), m_name(std::move(name)), m_entry(std::move(entry)) {}
  ~DirectoryPendingFile() override;

  void append(std::span<const unsigned char> bytes) override {
    if (m_buffer.size() + bytes.size() > k_buffer) flush();
    if (bytes.size() >= k_buffer) {
      if (m_writer && !m_writer->wait(m_error)) return;
      send(bytes);
    } else {
      m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    }
  }

  void append_taking(std::vector<unsigned char>& bytes) override {
    if (bytes.size() < k_buffer) return PendingFile::append_taking(bytes);
    // What is buffered goes first; then the bytes themselves go to the
    // writer, their room given back once they are written.
    flush();
    if (!m_error.empty()) {
      bytes = {};
      return;
    }
    if (!m_writer) m_writer = std::make_unique<BackgroundWriter>(m_fd.get());
    m_writer->write_once(bytes);
  }

  bool read_back(const std::function<void(std::span<const unsigned char>)>& use,
                 std::string& error) override {
    if (!flush_ok(error)) return false;
    std::vector<unsigned char> chunk(k_buffer);
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(m_fd.get(), chunk.data(), chunk.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = system_error(errno);
        return false;
      }
      if (n == 0) return true;
      use(std::span<const unsigned char>(chunk.data(), static_cast<std::size_t>(n)));
      at += n;
    }
  }

  StoreResult commit(std::string_view name, std::optional<std::time_t> modified,
                     std::string& error) override;

  void pause_appending() override {
    std::string error;
    flush_ok(error);
    m_writer.reset();
  }

 private:
  static constexpr std::size_t k_buffer = 1 << 20;

  // A full buffer goes to a writer thread (started with the first one,
  // so that small files cost no thread).
  void flush() {
    if (m_buffer.empty() || !m_error.empty()) return;
    if (!m_writer) m_writer = std::make_unique<BackgroundWriter>(m_fd.get());
    m_writer->write(m_buffer);
  }
  void send(std::span<const unsigned char> bytes) {
    if (m_error.empty() && !bytes.empty()) write_all(m_fd.get(), bytes, m_error);
  }
  // Everything appended written, or the error of a write that failed.
  bool flush_ok(std::string& error) {
    if (m_writer) {
      flush();
      if (!m_writer->wait(m_error)) m_buffer.clear();
    } else {
      send(m_buffer);
      m_buffer.clear();
    }
    error = m_error;
    return m_error.empty();
  }

  DirectoryStore& m_store;
  UniqueFd m_fd;
  std::string m_name;  // its temporary name
  std::vector<unsigned char> m_buffer;
  std::string m_error;                         // of the first write that failed
  bool m_gone = false;                         // renamed into place or removed
  std::unique_ptr<platform::TemporaryEntry> m_entry;  // removed by a fatal signal until gone
  std::unique_ptr<BackgroundWriter> m_writer;  // last: gone before the descriptor closes
};

class DirectoryStore : public FileStore {
 public:
  // `directory` is the path of `dir`: empty for the current directory, or
  // ending in "/".
  DirectoryStore(int dir, std::string directory, std::string prefix, const FileIds& inputs,
                 platform::ExistingFiles existing)
      : m_dir(dir),
        m_directory(std::move(directory)),
        m_prefix(std::move(prefix)),
        m_inputs(inputs),
        m_placer(existing) {}

  StoreResult store(std::string_view name, std::span<const unsigned char> data,
                    std::optional<std::time_t> modified, std::string& error) override {
    auto file = create(error);
    if (!file) return StoreResult::failed;
    file->append(data);
    return file->commit(name, modified, error);
  }

  std::unique_ptr<PendingFile> create(std::string& error) override {
    std::string temporary;
    auto entry = std::make_unique<platform::TemporaryEntry>();
    const int unnamed = create_unnamed(error);
    if (unnamed == -1) return nullptr;
    if (unnamed >= 0)
      return std::make_unique<DirectoryPendingFile>(*this, unnamed, std::string(), std::move(entry));
    const int fd = create_temporary(temporary, *entry, error);
    if (fd < 0) return nullptr;
    return std::make_unique<DirectoryPendingFile>(*this, fd, std::move(temporary),
                                                  std::move(entry));
  }

  int dir() const { return m_dir.get(); }
  std::string target(std::string_view name) const { return m_prefix + std::string(name); }
  // Puts the temporary file `temporary` in place as `target` (both names
  // in the directory).
  StoreResult place(const std::string& temporary, const std::string& target, std::string& error) {
    return store_result_of(m_placer.place(m_directory + temporary, m_directory + target, error));
  }
  // Gives the unnamed file open as `fd` the name `target`.
  StoreResult place_unnamed(int fd, const std::string& target, std::string& error) {
    return store_result_of(m_placer.place_unnamed("/proc/self/fd/" + std::to_string(fd),
                                                  m_directory + target, error));
  }

  bool replaces_an_input(const std::string& target) const {
    struct stat st {};
    if (::fstatat(m_dir.get(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    for (const FileId& input : m_inputs) {
      if (input.device == st.st_dev && input.inode == st.st_ino) return true;
    }
    return false;
  }

 private:
  // A file without a name in the directory: nothing of it is left however
  // ish ends, even killed outright. Its descriptor; -1 with `error` set
  // when the directory takes no file; -2 when the file system or the host
  // makes no unnamed files (or /proc is not there to name one by), and a
  // named temporary file is used instead, removed on the signals that can
  // be caught (temporary_files_posix.h).
  int create_unnamed(std::string& error) {
    static const bool have_proc = ::access("/proc/self/fd", X_OK) == 0;
    if (!m_unnamed_usable || !have_proc) return -2;
    const int fd = ::openat(m_dir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) {
      m_unnamed_usable = false;
      return -2;
    }
    error = system_error(errno);
    return -1;
  }

  // A new file under a name of our own in the directory; O_EXCL and
  // O_NOFOLLOW make sure it is a new file and not some other thing put there.
  // The name is in `entry` before the file exists. When the table is
  // full the file is made all the same: restoring it matters more than
  // tidying up after a signal.
  int create_temporary(std::string& name, platform::TemporaryEntry& entry, std::string& error) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      name = ".ish-" + std::to_string(::getpid()) + "-" + std::to_string(m_counter++) + ".tmp";
      entry.enter(m_dir.get(), name.c_str());
      const int fd = ::openat(m_dir.get(), name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) return fd;
      const int failure = errno;
      entry.forget();
      errno = failure;
      if (errno != EEXIST) break;
    }
    error = system_error(errno);
    return -1;
  }

  UniqueFd m_dir;
  std::string m_directory;
  std::string m_prefix;
  const FileIds& m_inputs;
  platform::FilePlacer m_placer;
  unsigned m_counter = 0;
  bool m_unnamed_usable = true;
};

DirectoryPendingFile::~DirectoryPendingFile() {
  if (!m_gone && !m_name.empty()) ::unlinkat(m_store.dir(), m_name.c_str(), 0);
}

StoreResult DirectoryPendingFile::commit(std::string_view name, std::optional<std::time_t> modified,
                                         std::string& error) {
  bool done = flush_ok(error);
  if (done && modified) {
    const timespec times[2] = {{0, UTIME_NOW}, {*modified, 0}};
    ::futimens(m_fd.get(), times);  // a time that cannot be set leaves the file as good
  }
  const bool unnamed = m_name.empty();
  if (!unnamed && !m_fd.close() && done) {
    error = system_error(errno);
    done = false;
  }
  const std::string target = m_store.target(name);
  if (done && m_store.replaces_an_input(target)) {
    // A log that carries a file under its own name, decoded into its own
    // directory, would otherwise lose itself (also when asked to replace).
    error = "would replace the log it comes from";
    done = false;
  }
  m_gone = true;
  if (unnamed) {
    // An unnamed file gets its name while it is open; closed without one
    // it is gone.
    StoreResult result =
        done ? m_store.place_unnamed(m_fd.get(), target, error) : StoreResult::failed;
    if (!m_fd.close() && result == StoreResult::stored) {
      // In place, but perhaps without all its bytes: the name goes again.
      error = system_error(errno);
      ::unlinkat(m_store.dir(), target.c_str(), 0);
      result = StoreResult::failed;
    }
    return result;
  }
  const StoreResult result = done ? m_store.place(m_name, target, error) : StoreResult::failed;
  if (result != StoreResult::stored) ::unlinkat(m_store.dir(), m_name.c_str(), 0);
  m_entry->forget();
  return result;
}

// Standard output, buffered (large writes go straight through), and
// standard error, written at once so that no message is lost to a signal.
class FdSink final : public BufferedSink {
 public:
  FdSink(int fd, bool buffered) : BufferedSink(buffered), m_fd(fd) {}
  ~FdSink() override { flush(); }

 private:
  bool send(std::string_view bytes) override {
    std::string error;
    return write_all(m_fd, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                     error);
  }
  int m_fd;
};

class SystemHost : public Host {
 public:
  SystemHost()
      : m_out(STDOUT_FILENO, true),
        m_err(STDERR_FILENO, false),
        m_utf8(console_text::locale_is_utf8()) {}
  ~SystemHost() override {
    m_out.flush();
    m_err.flush();
  }

  std::unique_ptr<InputBytes> read_input(const std::string& path, std::string& error) override {
    if (path == "-") {
      auto input = std::make_unique<BufferedInput>();
      if (!read_all(STDIN_FILENO, input->m_bytes, error)) return nullptr;
      return input;
    }
    // Opened without blocking, so that a FIFO cannot hold ish up before
    // it is seen to be one.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
      error = system_error(errno);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      error = S_ISDIR(st.st_mode) ? "is a directory, not a regular file" : "not a regular file";
      return nullptr;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    std::unique_ptr<InputBytes> input;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      void* address = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE,
                             fd.get(), 0);
      if (address != MAP_FAILED)
        input = std::make_unique<MappedInput>(fd.release(), address,
                                              static_cast<std::size_t>(st.st_size));
    }
    if (!input) {
      auto buffered = std::make_unique<BufferedInput>();
      if (!read_all(fd.get(), buffered->m_bytes, error)) return nullptr;
      input = std::move(buffered);
    }
    input->modified = st.st_mtime;
    m_inputs.push_back({st.st_dev, st.st_ino});
    return input;
  }

  std::unique_ptr<FileStore> open_store(const std::string& prefix, platform::ExistingFiles existing,
                                        std::string& error) override {
    const std::size_t slash = prefix.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
    const std::string name_prefix = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    const std::string opened = directory.empty() ? "." : directory;
    const int dir = ::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      error = opened + ": " + system_error(errno);
      return nullptr;
    }
    return std::make_unique<DirectoryStore>(dir, directory, name_prefix, m_inputs, existing);
  }

  bool make_directories(const std::string& path, std::string& error) override {
    const platform::Result<void> made = platform::make_directories(path);
    if (!made) error = made.error();
    return made.ok();
  }

  bool is_directory(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  ByteSink& out() override { return m_out; }
  ByteSink& err() override { return m_err; }

  std::string file_name(std::string_view name) override { return platform::host_file_name(name); }
  std::string shown(std::string_view name) override {
    return m_utf8 ? console_text::shown_name(name) : std::string(name);
  }
  std::optional<std::string> header_name(std::string_view name) override {
    if (!m_utf8) return std::string(name);
    return console_text::utf8_to_sjis(name);
  }

 private:
  FdSink m_out;
  FdSink m_err;
  bool m_utf8;       // the locale's character set is UTF-8
  FileIds m_inputs;  // every log read so far
};

}  // namespace

std::unique_ptr<Host> make_system_host() {
  platform::remove_temporaries_on_signals();
  survive_faults_in_mapped_inputs();
  return std::make_unique<SystemHost>();
}

}  // namespace ish
