#include <windows.h>

#include <string>
#include <vector>

#include "ish/buffered_sink.h"
#include "ish/host.h"
#include "platform/code_page_win32.h"
#include "platform/files.h"
#include "platform/place_file.h"
#include "platform/system_error_win32.h"
#include "platform/unique_fd.h"
#include "platform/unique_fd_win32.h"

// Arguments are taken as they are, never expanded as wildcards.
extern "C" int _dowildcard;
int _dowildcard = 0;

namespace ish {

namespace {

namespace win32 = platform::win32;

using platform::UniqueFd;
using platform::win32::handle_of;
using platform::win32::own_handle;

class BufferedInput : public InputBytes {
 public:
  std::span<const unsigned char> bytes() const override { return m_bytes; }
  std::vector<unsigned char> m_bytes;
};

bool read_all(HANDLE file, std::vector<unsigned char>& bytes, std::string& error) {
  constexpr std::size_t k_chunk = 1 << 20;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + k_chunk);
    DWORD got = 0;
    if (!::ReadFile(file, bytes.data() + at, static_cast<DWORD>(k_chunk), &got, nullptr)) {
      const DWORD failure = ::GetLastError();
      bytes.resize(at);
      if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF)
        return true;  // the writer is done
      error = win32::system_error_text(failure);
      return false;
    }
    bytes.resize(at + got);
    if (got == 0) return true;
  }
}

// Seconds since 1970 and the 100-nanosecond steps since 1601 of a file time.
constexpr long long k_steps_per_second = 10000000;
constexpr long long k_seconds_1601_to_1970 = 11644473600;

std::time_t time_of(const FILETIME& time) {
  const long long steps = static_cast<long long>(
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return static_cast<std::time_t>(steps / k_steps_per_second - k_seconds_1601_to_1970);
}

FILETIME file_time_of(std::time_t moment) {
  const unsigned long long steps = static_cast<unsigned long long>(
      (static_cast<long long>(moment) + k_seconds_1601_to_1970) * k_steps_per_second);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(steps >> 32);
  return time;
}

// A file by volume and file index: the logs being read are never replaced.
struct FileId {
  DWORD volume;
  unsigned long long index;
};
using FileIds = std::vector<FileId>;

std::optional<FileId> id_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Where the directory part of a prefix ends: after its last "\" or "/",
// the second bytes of Shift-JIS characters not counted.
std::size_t directory_length(const std::string& prefix) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto byte = static_cast<unsigned char>(prefix[i]);
    if (::IsDBCSLeadByteEx(win32::k_code_page, byte) && i + 1 < prefix.size()) {
      ++i;
    } else if (byte == '\\' || byte == '/') {
      end = i + 1;
    }
  }
  return end;
}

class DirectoryStore : public FileStore {
 public:
  DirectoryStore(std::string directory, std::string prefix, const FileIds& inputs,
                 platform::ExistingFiles existing)
      : m_directory(std::move(directory)),
        m_prefix(std::move(prefix)),
        m_inputs(inputs),
        m_placer(existing) {}

  StoreResult store(std::string_view name, std::span<const unsigned char> data,
                    std::optional<std::time_t> modified, std::string& error) override {
    const std::string target = m_directory + m_prefix + std::string(name);
    const std::optional<std::wstring> wide_target = win32::wide_from_sjis(target);
    if (!wide_target) {
      error = "the name is no Shift-JIS file name";
      return StoreResult::failed;
    }
    std::string temporary;
    UniqueFd file = own_handle(create_temporary(temporary, error));
    if (!file.valid()) return StoreResult::failed;
    bool done = true;
    while (done && !data.empty()) {
      DWORD wrote = 0;
      const DWORD size = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
      if (!::WriteFile(handle_of(file), data.data(), size, &wrote, nullptr) || wrote == 0) {
        error = win32::system_error_text(::GetLastError());
        done = false;
      }
      data = data.subspan(wrote);
    }
    if (done && modified) {
      const FILETIME time = file_time_of(*modified);
      ::SetFileTime(handle_of(file), nullptr, nullptr,
                    &time);  // a time that cannot be set leaves the file as good
    }
    if (!file.close() && done) {
      error = win32::system_error_text(::GetLastError());
      done = false;
    }
    if (done && replaces_an_input(*wide_target)) {
      // A log that carries a file under its own name, decoded into its own
      // directory, would otherwise lose itself (also when asked to replace).
      error = "would replace the log it comes from";
      done = false;
    }
    const StoreResult result =
        done ? store_result_of(m_placer.place(temporary, target, error)) : StoreResult::failed;
    if (result != StoreResult::stored) {
      if (const auto wide = win32::wide_from_sjis(temporary)) ::DeleteFileW(wide->c_str());
    }
    return result;
  }

 private:
  bool replaces_an_input(const std::wstring& target) const {
    const UniqueFd existing = own_handle(::CreateFileW(
        target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!existing.valid()) return false;
    const std::optional<FileId> id = id_of(handle_of(existing));
    if (!id) return false;
    for (const FileId& input : m_inputs) {
      if (input.volume == id->volume && input.index == id->index) return true;
    }
    return false;
  }

  // A new file under a name of our own in the directory (in the run's
  // bytes): CREATE_NEW makes sure it is a new file and not some other
  // thing put there.
  HANDLE create_temporary(std::string& name, std::string& error) {
    DWORD failure = ERROR_INVALID_NAME;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      name = m_directory + ".ish-" + std::to_string(::GetCurrentProcessId()) + "-" +
             std::to_string(m_counter++) + ".tmp";
      const std::optional<std::wstring> wide = win32::wide_from_sjis(name);
      if (!wide) break;
      HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) return file;
      failure = ::GetLastError();
      if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) break;
    }
    error = win32::system_error_text(failure);
    return INVALID_HANDLE_VALUE;
  }

  std::string m_directory;  // "" or ending in "\" or "/"
  std::string m_prefix;
  const FileIds& m_inputs;
  platform::FilePlacer m_placer;
  unsigned m_counter = 0;
};

// Standard output and error, buffered; converted on a console.
class StreamSink final : public BufferedSink {
 public:
  StreamSink(DWORD which, bool buffered) : BufferedSink(buffered), m_stream(which) {}
  ~StreamSink() override { flush(); }

 private:
  bool send(std::string_view bytes) override { return m_stream.write(bytes); }
  win32::StandardStream m_stream;
};

class SystemHost : public Host {
 public:
  SystemHost() : m_out(STD_OUTPUT_HANDLE, true), m_err(STD_ERROR_HANDLE, false) {}
  ~SystemHost() override {
    m_out.flush();
    m_err.flush();
  }

  std::unique_ptr<InputBytes> read_input(const std::string& path, std::string& error) override {
    auto input = std::make_unique<BufferedInput>();
    if (path == "-") {
      if (!read_all(::GetStdHandle(STD_INPUT_HANDLE), input->m_bytes, error)) return nullptr;
      return input;
    }
    const std::optional<std::wstring> wide = win32::wide_from_sjis(path);
    if (!wide || wide->empty()) {
      error = win32::system_error_text(ERROR_INVALID_NAME);
      return nullptr;
    }
    const UniqueFd file =
        // A log that goes when its last handle closes (vexlo's copy of its
        // standard input) opens only where its deletion is shared.
        own_handle(::CreateFileW(wide->c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD failure = ::GetLastError();
      // A directory cannot be opened without backup semantics.
      const DWORD attributes = ::GetFileAttributesW(wide->c_str());
      const bool directory =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
      error = directory ? std::string("Is a directory") : win32::system_error_text(failure);
      return nullptr;
    }
    if (::GetFileType(handle_of(file)) != FILE_TYPE_DISK) {
      // A device (NUL, CON, COM1) or a pipe is no log: it may never end.
      error = "not a regular file";
      return nullptr;
    }
    if (!read_all(handle_of(file), input->m_bytes, error)) return nullptr;
    FILETIME written;
    if (::GetFileTime(handle_of(file), nullptr, nullptr, &written))
      input->modified = time_of(written);
    if (const std::optional<FileId> id = id_of(handle_of(file))) m_inputs.push_back(*id);
    return input;
  }

  std::unique_ptr<FileStore> open_store(const std::string& prefix, platform::ExistingFiles existing,
                                        std::string& error) override {
    const std::size_t split = directory_length(prefix);
    const std::string directory = prefix.substr(0, split);
    if (!directory.empty()) {
      const std::optional<std::wstring> wide = win32::wide_from_sjis(directory);
      const DWORD attributes = wide ? ::GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = directory + ": " +
                win32::system_error_text(attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError()
                                                                               : ERROR_DIRECTORY);
        return nullptr;
      }
    }
    return std::make_unique<DirectoryStore>(directory, prefix.substr(split), m_inputs, existing);
  }

  bool make_directories(const std::string& path, std::string& error) override {
    const platform::Result<void> made = platform::make_directories(path);
    if (!made) error = made.error();
    return made.ok();
  }

  bool is_directory(const std::string& path) override {
    const std::optional<std::wstring> wide = win32::wide_from_sjis(path);
    const DWORD attributes = wide ? ::GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  ByteSink& out() override { return m_out; }
  ByteSink& err() override { return m_err; }

 private:
  StreamSink m_out;
  StreamSink m_err;
  FileIds m_inputs;  // every log read so far
};

}  // namespace

std::unique_ptr<Host> make_system_host() { return std::make_unique<SystemHost>(); }

}  // namespace ish
