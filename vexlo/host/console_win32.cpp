#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "platform/code_page_win32.h"
#include "vexlo/host/console.h"
#include "vexlo/host/input_copy.h"
#include "vexlo/host/key_read_ahead.h"

// Arguments are taken as they are, never expanded as wildcards: a carried
// name with "*" or "?" must stay one name.
extern "C" int _dowildcard;
int _dowildcard = 0;

namespace platform {

namespace {

constexpr int k_exit_on_interrupt = 1;
// Output is held until this much has gathered, or until a flush.
constexpr std::size_t k_output_chunk = 4096;

class HostConsole;
// The console the control handler serves; one at a time.
std::atomic<HostConsole*> g_console{nullptr};

BOOL WINAPI on_control(DWORD event);

// How standard input delivers keys.
enum class KeyInput { console, pipe, file, none };

KeyInput key_input_of(HANDLE input) {
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return KeyInput::none;
  if (win32::is_console(input)) return KeyInput::console;
  switch (::GetFileType(input)) {
    case FILE_TYPE_PIPE:
      return KeyInput::pipe;
    case FILE_TYPE_DISK:
      return KeyInput::file;
    default:
      // The null device or another character device: no keys.
      return KeyInput::none;
  }
}

class HostConsole final : public KeyReadAheadConsole {
 public:
  HostConsole();
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  void write(std::string_view bytes) override;
  void flush() override;
  void report(std::string_view line) override;
  bool reports_on_terminal() const override { return m_err.on_console(); }
  bool output_on_terminal() const override { return m_out.on_console(); }
  bool key_prompt_seen() const override {
    return m_keys != KeyInput::console || m_out.on_console();
  }
  void enter_key_mode() override;
  void before_child() override;
  void after_child() override;
  [[noreturn]] void exit(int status) override;

  // From the control handler's thread: a Ctrl-C or Ctrl-Break while no
  // program runs ends the run; while one runs, it is the program's.
  bool interrupted();
  void put_user_mode_back();

 private:
  void flush_locked();
  void set_key_mode();
  std::optional<unsigned char> next_console_key(bool wait);
  std::optional<unsigned char> next_byte(bool wait);
  std::optional<unsigned char> read_waiting_key() override;
  void await_key() override;

  std::mutex m_output_lock;  // the control handler flushes too
  std::string m_pending;     // written, not yet flushed
  win32::StandardStream m_out{STD_OUTPUT_HANDLE};
  win32::StandardStream m_err{STD_ERROR_HANDLE};
  HANDLE m_input = ::GetStdHandle(STD_INPUT_HANDLE);
  KeyInput m_keys = KeyInput::none;
  DWORD m_user_mode = 0;  // the console input mode found
  std::atomic<bool> m_mode_changed{false};
  bool m_key_mode = false;  // the command stage asked for key mode
  std::atomic<bool> m_child_running{false};
  bool m_input_ended = false;         // no key can come any more
  std::deque<unsigned char> m_typed;  // bytes of a key not handed out yet
};

HostConsole::HostConsole() {
  m_keys = key_input_of(m_input);
  if (m_keys == KeyInput::console && !::GetConsoleMode(m_input, &m_user_mode))
    m_keys = KeyInput::none;
  g_console.store(this);
  ::SetConsoleCtrlHandler(on_control, TRUE);
}

HostConsole::~HostConsole() {
  flush();
  put_user_mode_back();
  ::SetConsoleCtrlHandler(on_control, FALSE);
  g_console.store(nullptr);
}

void HostConsole::write(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(m_output_lock);
  m_pending.append(bytes);
  if (m_pending.size() >= k_output_chunk) flush_locked();
}

void HostConsole::flush() {
  const std::lock_guard<std::mutex> lock(m_output_lock);
  flush_locked();
}

void HostConsole::flush_locked() {
  // Output that cannot be written is lost; the run goes on.
  if (!m_pending.empty()) m_out.write(m_pending);
  m_pending.clear();
}

void HostConsole::report(std::string_view line) {
  // Standard output first, so that a reader of both streams sees the
  // report after the lines it follows.
  const std::lock_guard<std::mutex> lock(m_output_lock);
  flush_locked();
  std::string text = "vexlo: ";
  text.append(m_err.on_console() ? names::without_control_bytes(line) : std::string(line));
  text.append("\r\n");
  m_err.write(text);
}

void HostConsole::set_key_mode() {
  // No echo, no line editing, and Ctrl-C read as the key 3 instead of
  // raising the interrupt.
  const DWORD keys = m_user_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                       ENABLE_ECHO_INPUT);
  m_mode_changed.store(true);  // before the change: a restore too many does no harm
  ::SetConsoleMode(m_input, keys);
}

void HostConsole::put_user_mode_back() {
  if (m_mode_changed.exchange(false)) ::SetConsoleMode(m_input, m_user_mode);
}

void HostConsole::enter_key_mode() {
  flush();
  if (m_keys != KeyInput::console) return;
  m_key_mode = true;
  set_key_mode();
}

// The next key typed at the console: the Shift-JIS bytes of its character,
// one at a time. Key releases and keys without a character (shift, the
// arrows) are no keys.
std::optional<unsigned char> HostConsole::next_console_key(bool wait) {
  while (m_typed.empty()) {
    DWORD waiting = 0;
    if (!wait && (!::GetNumberOfConsoleInputEvents(m_input, &waiting) || waiting == 0))
      return std::nullopt;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputW(m_input, &record, 1, &got)) {
      m_input_ended = true;
      return std::nullopt;
    }
    if (got == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown || key.uChar.UnicodeChar == 0) continue;
    const wchar_t character = key.uChar.UnicodeChar;
    const std::optional<std::string> bytes =
        win32::sjis_from_wide(std::wstring_view(&character, 1));
    const std::string typed = bytes ? *bytes : std::string("?");
    const WORD repeats = key.wRepeatCount == 0 ? 1 : key.wRepeatCount;
    for (WORD i = 0; i < repeats; ++i) m_typed.insert(m_typed.end(), typed.begin(), typed.end());
  }
  const unsigned char byte = m_typed.front();
  m_typed.pop_front();
  return byte;
}

// One byte of a pipe or a file on standard input. A poll reads only what is
// there already; the end of the input means no key, now and later.
std::optional<unsigned char> HostConsole::next_byte(bool wait) {
  if (m_keys == KeyInput::pipe && !wait) {
    DWORD available = 0;
    if (!::PeekNamedPipe(m_input, nullptr, 0, nullptr, &available, nullptr)) {
      m_input_ended = true;  // the writer has gone
      return std::nullopt;
    }
    if (available == 0) return std::nullopt;
  }
  unsigned char byte = 0;
  DWORD got = 0;
  if (!::ReadFile(m_input, &byte, 1, &got, nullptr) || got == 0) {
    m_input_ended = true;
    return std::nullopt;
  }
  return byte;
}

// A key that is waiting, or none; never blocks.
std::optional<unsigned char> HostConsole::read_waiting_key() {
  if (m_input_ended || m_keys == KeyInput::none) return std::nullopt;
  if (m_keys == KeyInput::console) return next_console_key(false);
  return next_byte(false);
}

void HostConsole::await_key() {
  if (m_input_ended || m_keys == KeyInput::none) return;
  if (m_keys == KeyInput::console) {
    next_console_key(true);
  } else {
    next_byte(true);
  }
}

void HostConsole::before_child() {
  flush();
  m_child_running.store(true);
  put_user_mode_back();
}

void HostConsole::after_child() {
  if (m_key_mode) set_key_mode();
  m_child_running.store(false);
}

void HostConsole::exit(int status) {
  flush();
  put_user_mode_back();
  std::exit(status);
}

bool HostConsole::interrupted() {
  if (m_child_running.load()) return true;  // the program's to handle; the run waits for it
  {
    const std::lock_guard<std::mutex> lock(m_output_lock);
    flush_locked();
  }
  put_user_mode_back();
  remove_input_copy();  // ExitProcess runs no exit handlers
  ::ExitProcess(k_exit_on_interrupt);
}

BOOL WINAPI on_control(DWORD event) {
  HostConsole* console = g_console.load();
  if (console == nullptr) return FALSE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
    return console->interrupted() ? TRUE : FALSE;
  // The console window closes, the user logs off, the system shuts down:
  // the process ends as the system means, with the console put back and
  // no copy of standard input left.
  console->put_user_mode_back();
  remove_input_copy();
  return FALSE;
}

}  // namespace

std::unique_ptr<Console> make_host_console() { return std::make_unique<HostConsole>(); }

}  // namespace platform
