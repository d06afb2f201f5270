#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/code_page_win32.h"
#include "vexlo/host/command_line_win32.h"
#include "vexlo/host/process.h"

namespace platform {

namespace {

// A process handle kept in the id member: Windows handles hold 32
// significant bits and may be sign-extended back.
static_assert(sizeof(long) >= 4, "a handle value fits the id member");

// The high byte of a result whose program did not end by itself: an exit
// code beyond 8 bits is an exception or a forced end (0xC000013A for
// Ctrl-C), never a success.
constexpr int k_end_unknown = 0x100 | 0xFF;

HANDLE handle_from_id(long id) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(id)); }

long id_from_handle(HANDLE handle) {
  return static_cast<long>(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(handle)));
}

bool is_not_found(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME ||
         error == ERROR_INVALID_DRIVE;
}

// A command file that exists: the system would hand it to the command
// interpreter, which the run never starts on its own. The code is one of
// those left to applications (bit 29 set), so no system reason has it.
constexpr DWORD k_error_command_file = 0x20000000 | 1;
// System codes that not every set of headers names.
constexpr DWORD k_error_virus_infected = 225;
constexpr DWORD k_error_virus_deleted = 226;
constexpr DWORD k_error_elevation_required = 740;

// Command files are run by the command interpreter, which the run never
// starts: they are refused like any file that is not a program.
bool is_command_file(std::string_view path) {
  if (path.size() < 4) return false;
  std::string extension(path.substr(path.size() - 4));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == ".bat" || extension == ".cmd";
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_id(std::exchange(other.m_id, -1)), m_result(other.m_result) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (m_id != -1) wait();
    m_id = std::exchange(other.m_id, -1);
    m_result = other.m_result;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (m_id != -1) wait();
}

int ChildProcess::wait() {
  if (m_result) return *m_result;
  if (m_id == -1) return k_end_unknown;
  const HANDLE process = handle_from_id(m_id);
  DWORD code = 0;
  const bool ended = ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                     ::GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
  ::CloseHandle(process);
  m_result = !ended || code > 0xFF ? k_end_unknown : static_cast<int>(code);
  m_id = -1;
  return *m_result;
}

StartAttempt start_child(const std::string& path, std::span<const std::string> args) {
  StartAttempt attempt;
  attempt.outcome = StartOutcome::failed;
  const std::optional<std::wstring> program = win32::wide_from_sjis(path);
  if (!program || program->empty()) {
    // Bytes that are no Shift-JIS name no file.
    attempt.outcome = StartOutcome::not_found;
    attempt.error = ERROR_NO_UNICODE_TRANSLATION;
    return attempt;
  }
  std::optional<std::wstring> line = win32::wide_from_sjis(windows_command_line(path, args));
  if (!line) {
    attempt.error = ERROR_NO_UNICODE_TRANSLATION;
    return attempt;
  }
  if (is_command_file(path)) {
    const DWORD found = ::GetFileAttributesW(program->c_str());
    attempt.error = found == INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND : k_error_command_file;
    if (found == INVALID_FILE_ATTRIBUTES) attempt.outcome = StartOutcome::not_found;
    return attempt;
  }
  // The program gets the run's standard handles and console; the
  // application name is used as it is, never searched for and never given
  // an extension.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE standard : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (standard != nullptr && standard != INVALID_HANDLE_VALUE) {
      ::SetHandleInformation(standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program->c_str(), line->data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
    const DWORD error = ::GetLastError();
    attempt.error = static_cast<int>(error);
    attempt.outcome = is_not_found(error) ? StartOutcome::not_found : StartOutcome::failed;
    return attempt;
  }
  ::CloseHandle(started.hThread);
  attempt.outcome = StartOutcome::started;
  attempt.child = ChildProcess(id_from_handle(started.hProcess));
  return attempt;
}

// The reasons a user can act on, in plain words; never the system's own
// texts, which hold placeholders ("%1") and follow the system's language.
std::string start_error_text(int error) {
  switch (static_cast<DWORD>(error)) {
    case k_error_command_file:
      return "it is a command file, not a program";
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_CHILD_NOT_COMPLETE:
      return "it is no program this Windows runs (a DOS or 16-bit program, or no program at all)";
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return "it is a program for another kind of processor";
    case ERROR_EXE_MARKED_INVALID:
      return "the program is marked as damaged";
    case ERROR_ACCESS_DENIED:
      return "access is denied (a directory, a file without the right to run it, or one "
             "that another program holds)";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "another program holds the file";
    case k_error_elevation_required:
      return "the program asks to run as administrator";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return "not enough memory";
    case ERROR_FILENAME_EXCED_RANGE:
      return "the name is too long";
    case ERROR_NO_UNICODE_TRANSLATION:
      return "the name or an argument holds bytes that are no Shift-JIS text";
    case k_error_virus_infected:
    case k_error_virus_deleted:
      return "the virus scanner blocked it";
    case ERROR_INVALID_PARAMETER:
      return "the system refused its command line";
    default:
      return "Windows error " + std::to_string(error);
  }
}

// No program here ends by a signal (ChildProcess::wait never says so).
std::string signal_text(int) { return {}; }

// The system reports the program's own path with links resolved already.
std::optional<std::string> real_program_path(const std::string& program_path) {
  if (program_path.empty()) return std::nullopt;
  return program_path;
}

}  // namespace platform
