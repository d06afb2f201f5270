#pragma once
// The console of a run: standard output for every text, the keyboard for
// the key poll and the key wait, and the terminal state that must be put
// back on every way out of the process.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "names/sjis.h"
#include "platform/output_console.h"

namespace platform {

// vexlo's console: the output every program has (output_console.h), with
// "vexlo: " in front of the lines on standard error, and the keys, the
// terminal and the programs the run starts.
class Console : public OutputConsole {
 public:
  // A Shift-JIS name (of a carried file) as a line for report() shows it:
  // in UTF-8 where the locale's character set is UTF-8, else as it is.
  virtual std::string shown(std::string_view name) const { return std::string(name); }
  // Whether standard output reaches a terminal.
  virtual bool output_on_terminal() const { return false; }
  // Text on standard output that may hold a carried name, as write()
  // writes it; on a terminal a control byte in it shows as "?", a pipe or
  // a file gets the bytes as they are. Allocates nothing.
  void write_shown(std::string_view bytes) { write_pieces(bytes, false); }
  // One line of host text (as write_host()) shown so, then a line feed.
  void write_host_line(std::string_view line) {
    write_pieces(line, true);
    write_host("\n");
  }
  // Pushes everything written so far out to standard output.
  virtual void flush() = 0;
  // report(): one line on standard error, "vexlo: " in front, carried
  // names in it as shown() gives them; on a terminal with its control bytes
  // as "?" (see names::without_control_bytes). And several such lines in order,
  // written at once where the host can (a
  // log may name thousands of files that were not restored).
  virtual void report_lines(std::span<const std::string> lines) {
    for (const std::string& line : lines) report(line);
  }
  // Whether those lines reach a terminal (a user who reads them as they
  // come, not a log file or a program).
  virtual bool reports_on_terminal() const { return false; }

  // From the start of the command stage on: keys arrive without echo and
  // without line buffering, and Ctrl-C typed at the terminal arrives as the
  // key code 3 instead of interrupting. No effect off a terminal.
  virtual void enter_key_mode() = 0;
  // A key that is waiting, read without echo, or none. Never blocks. A
  // Ctrl-C that interrupt_typed() found comes first, then the other keys it
  // read, in the order typed.
  virtual std::optional<unsigned char> poll_key() = 0;
  // Asked during a pause: reads the keys that are waiting, without
  // blocking, and keeps them for the polls; true when a Ctrl-C is among
  // them. A console that cannot look ahead answers false.
  virtual bool interrupt_typed() { return false; }
  // Waits for one key and discards it. Returns at once at the end of input.
  virtual void wait_key() = 0;
  // Whether the one who types the key of a key wait sees its prompt on
  // standard output: false only when the keys come from a terminal while
  // standard output goes to a file or a pipe (where the prompt would sit
  // unseen while the run waited); true everywhere else.
  virtual bool key_prompt_seen() const { return true; }

  // Around every program the run starts: output flushed, the user's own
  // terminal mode back, and the keyboard interrupt left to the program.
  virtual void before_child() = 0;
  virtual void after_child() = 0;

  // Ends the process with `status` after flushing and restoring the terminal.
  [[noreturn]] virtual void exit(int status) = 0;

 private:
  void write_pieces(std::string_view bytes, bool host) {
    const bool terminal = output_on_terminal();
    while (!bytes.empty()) {
      std::size_t run = 0;
      while (run < bytes.size() && !(terminal && names::is_control_byte(bytes[run]))) ++run;
      if (run == 0) run = 1;
      const std::string_view piece = terminal && names::is_control_byte(bytes.front())
                                         ? std::string_view("?")
                                         : bytes.substr(0, run);
      if (host) {
        write_host(piece);
      } else {
        write(piece);
      }
      bytes.remove_prefix(run);
    }
  }
};

// The console of this host: standard output, and the terminal (or whatever
// else) on standard input for the keys. Made once, first thing in the
// program, because from then on it owns the process's signal handling: a
// keyboard interrupt while no program runs ends the process with status 1,
// termination, hang-up and quit end it by their signal, each after the
// lines written so far reached standard output and the terminal got the
// user's mode back. Standard input, output and error that were
// closed at the start are opened on the null device, so that no file the
// run opens later can take their place. Only one host console may exist at
// a time; dropping it flushes the output, puts the terminal back and
// restores the signal handling it found.
std::unique_ptr<Console> make_host_console();

}  // namespace platform
