#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/standard_streams.h"

namespace test_support {

namespace {

void write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const DWORD size = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(handle, bytes.data(), size, &wrote, nullptr) || wrote == 0) return;
    bytes.remove_prefix(wrote);
  }
}

long long stored(HANDLE handle) {
  return static_cast<long long>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE handle_of(long long value) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

// A new file for this process alone, removed once closed.
HANDLE temporary_file(DWORD access, std::wstring* name_out = nullptr, bool remove = true) {
  static unsigned counter = 0;
  const std::wstring name = (std::filesystem::temp_directory_path() /
                             ("vexlo-stream-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              std::to_string(++counter)))
                                .wstring();
  if (name_out) *name_out = name;
  return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, CREATE_NEW, remove ? FILE_FLAG_DELETE_ON_CLOSE : 0, nullptr);
}

// The handle standard input is to read; an open pipe's writer in `writer`.
HANDLE input_of(InputKind kind, const std::string& bytes, long long& writer) {
  if (kind == InputKind::null_device) {
    return ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  }
  if (kind == InputKind::file) {
    HANDLE file = temporary_file(GENERIC_READ | GENERIC_WRITE);
    write_all(file, bytes);
    ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return file;
  }
  HANDLE reader = nullptr;
  HANDLE pipe_writer = nullptr;
  if (!::CreatePipe(&reader, &pipe_writer, nullptr, 65536)) return INVALID_HANDLE_VALUE;
  write_all(pipe_writer, bytes);
  if (kind == InputKind::open_pipe) {
    writer = stored(pipe_writer);
  } else {
    ::CloseHandle(pipe_writer);
  }
  return reader;
}

DWORD handle_name_of(Stream stream) {
  return stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

}  // namespace

StandardInputFrom::StandardInputFrom(InputKind kind, const std::string& bytes)
    : m_saved(stored(::GetStdHandle(STD_INPUT_HANDLE))) {
  ::SetStdHandle(STD_INPUT_HANDLE, input_of(kind, bytes, m_writer));
}

StandardInputFrom::~StandardInputFrom() {
  HANDLE replacement = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, handle_of(m_saved));
  if (replacement != nullptr && replacement != INVALID_HANDLE_VALUE) ::CloseHandle(replacement);
  if (m_writer != -1) ::CloseHandle(handle_of(m_writer));
}

void StandardInputFrom::write(std::string_view bytes) {
  if (m_writer != -1) write_all(handle_of(m_writer), bytes);
}

StandardOutputToGoneReader::StandardOutputToGoneReader()
    : m_saved(stored(::GetStdHandle(STD_OUTPUT_HANDLE))) {
  std::fflush(stdout);
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  if (!::CreatePipe(&reader, &writer, nullptr, 4096)) return;
  ::CloseHandle(reader);
  ::SetStdHandle(STD_OUTPUT_HANDLE, writer);
}

StandardOutputToGoneReader::~StandardOutputToGoneReader() {
  HANDLE writer = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, handle_of(m_saved));
  if (writer != handle_of(m_saved) && writer != nullptr && writer != INVALID_HANDLE_VALUE) {
    ::CloseHandle(writer);
  }
}

StandardOutputCapture::StandardOutputCapture(Stream stream)
    : m_stream(stream), m_saved(stored(::GetStdHandle(handle_name_of(stream)))) {
  std::fflush(nullptr);
  std::wstring name;
  HANDLE file = temporary_file(GENERIC_WRITE, &name, false);
  m_path = std::filesystem::path(name).string();
  ::SetStdHandle(handle_name_of(stream), file);
}

StandardOutputCapture::~StandardOutputCapture() {
  std::fflush(nullptr);
  HANDLE file = ::GetStdHandle(handle_name_of(m_stream));
  ::SetStdHandle(handle_name_of(m_stream), handle_of(m_saved));
  if (file != nullptr && file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  std::error_code ignored;
  std::filesystem::remove(m_path, ignored);
}

std::string StandardOutputCapture::taken() const {
  std::ifstream in(m_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_standard_output(std::string_view bytes) {
  write_all(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

}  // namespace test_support
