#pragma once
// A console for tests: output collected in a string, keys from a script.

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexlo/host/console.h"

namespace vexlo::testing {

// Thrown by FakeConsole::exit so a test can see the status.
struct ExitCalled {
  int status;
};

class FakeConsole final : public platform::Console {
 public:
  static constexpr unsigned char k_ctrl_c = 3;
  std::string output;
  std::vector<std::string> reports;  // lines for standard error, without the prefix
  std::deque<unsigned char> keys;    // keys waiting to be polled or awaited
  int key_mode_entries = 0;
  int children = 0;
  int interrupt_checks = 0;
  bool terminal = false;         // whether the reports go to a terminal
  bool output_terminal = false;  // whether standard output goes to one
  bool prompt_seen = true;       // whether a key wait's prompt is seen by the typist

  void write(std::string_view bytes) override { output.append(bytes); }
  void flush() override {}
  void report(std::string_view line) override { reports.emplace_back(line); }
  bool reports_on_terminal() const override { return terminal; }
  bool output_on_terminal() const override { return output_terminal; }
  bool key_prompt_seen() const override { return prompt_seen; }
  void enter_key_mode() override { ++key_mode_entries; }
  // Every key in `keys` is waiting: a Ctrl-C among them moves to the front,
  // as the host console's look-ahead hands it out first.
  bool interrupt_typed() override {
    ++interrupt_checks;
    const auto found = std::find(keys.begin(), keys.end(), k_ctrl_c);
    if (found == keys.end()) return false;
    keys.erase(found);
    keys.push_front(k_ctrl_c);
    return true;
  }
  std::optional<unsigned char> poll_key() override {
    if (keys.empty()) return std::nullopt;
    const unsigned char key = keys.front();
    keys.pop_front();
    return key;
  }
  void wait_key() override {
    if (!keys.empty()) keys.pop_front();
  }
  void before_child() override { ++children; }
  void after_child() override {}
  [[noreturn]] void exit(int status) override { throw ExitCalled{status}; }
};

}  // namespace vexlo::testing
