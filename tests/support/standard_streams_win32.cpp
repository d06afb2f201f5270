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

HANDLE input_of(InputKind kind, const std::string& bytes) {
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
  HANDLE writer = nullptr;
  if (!::CreatePipe(&reader, &writer, nullptr, 65536)) return INVALID_HANDLE_VALUE;
  write_all(writer, bytes);
  ::CloseHandle(writer);
  return reader;
}

}  // namespace

StandardInputFrom::StandardInputFrom(InputKind kind, const std::string& bytes)
    : m_saved(stored(::GetStdHandle(STD_INPUT_HANDLE))) {
  ::SetStdHandle(STD_INPUT_HANDLE, input_of(kind, bytes));
}

StandardInputFrom::~StandardInputFrom() {
  HANDLE replacement = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, handle_of(m_saved));
  if (replacement != nullptr && replacement != INVALID_HANDLE_VALUE) ::CloseHandle(replacement);
}

StandardOutputCapture::StandardOutputCapture()
    : m_saved(stored(::GetStdHandle(STD_OUTPUT_HANDLE))) {
  std::fflush(stdout);
  std::wstring name;
  HANDLE file = temporary_file(GENERIC_WRITE, &name, false);
  m_path = std::filesystem::path(name).string();
  ::SetStdHandle(STD_OUTPUT_HANDLE, file);
}

StandardOutputCapture::~StandardOutputCapture() {
  std::fflush(stdout);
  HANDLE file = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, handle_of(m_saved));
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
