// A helper of the console tests, run in the console that vexlo.exe uses:
//   typist mode           prints the console's input mode ("input mode 1f7")
//   typist ctrl-c FILE    once FILE exists and the console reads keys one by
//                         one without processing Ctrl-C (vexlo's key mode),
//                         puts a Ctrl-C key press into the console's input,
//                         as the keyboard does; gives up after 30 seconds
// The console of the test host turns a Ctrl-C typed at its terminal into an
// interrupt of every program, whatever the input mode, where a Windows
// console hands it to the program as the key 3 when processing is off; a
// key press written into the console's input is taken by the mode as on
// Windows.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD k_give_up_ms = 30000;
constexpr DWORD k_look_every_ms = 20;

HANDLE console_input() {
  return ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

INPUT_RECORD key(wchar_t character, WORD virtual_key, bool down, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  event.bKeyDown = down ? TRUE : FALSE;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = virtual_key;
  event.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return record;
}

bool exists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

int type_ctrl_c(const char* when) {
  const HANDLE input = console_input();
  if (input == INVALID_HANDLE_VALUE) return 2;
  for (DWORD waited = 0; waited < k_give_up_ms; waited += k_look_every_ms) {
    DWORD mode = 0;
    if (exists(when) && ::GetConsoleMode(input, &mode) && (mode & ENABLE_PROCESSED_INPUT) == 0) {
      const INPUT_RECORD press[] = {
          key(0, VK_CONTROL, true, LEFT_CTRL_PRESSED),
          key(L'\x03', 'C', true, LEFT_CTRL_PRESSED),
          key(L'\x03', 'C', false, LEFT_CTRL_PRESSED),
          key(0, VK_CONTROL, false, 0),
      };
      DWORD written = 0;
      return ::WriteConsoleInputW(input, press, 4, &written) && written == 4 ? 0 : 2;
    }
    ::Sleep(k_look_every_ms);
  }
  std::fprintf(stderr, "typist: gave up waiting for %s and the key mode\n", when);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "mode") == 0) {
    DWORD mode = 0;
    const HANDLE input = console_input();
    if (input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode)) return 2;
    std::printf("input mode %lx\n", static_cast<unsigned long>(mode));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "ctrl-c") == 0) return type_ctrl_c(argv[2]);
  std::fprintf(stderr, "usage: typist mode | typist ctrl-c FILE\n");
  return 2;
}
