#pragma once
// The one way the end-to-end and differential tests start a program: a
// child process set up as a test needs it (its standard streams, working
// directory, environment, process group or session, signal dispositions,
// file size limit), and the waits for its end. run() in harness.h, which
// runs a program to its end over pipes, is built on it.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Stream values of ChildSetup besides a descriptor of this process.
inline constexpr int k_inherited = -1;  // as this process has it
inline constexpr int k_closed = -2;     // closed
inline constexpr int k_terminal = -3;   // the terminal of ChildSetup::terminal

struct ChildSetup {
  std::vector<std::string> argv{};  // argv[0] is the path of the program
  std::vector<std::string> env{};   // "NAME=value" entries that replace or add to the environment
  std::filesystem::path cwd{};      // working directory (the current one when empty)
  // Its standard input, output and error (made from this process's
  // descriptors, which stay open here).
  int in = k_inherited;
  int out = k_inherited;
  int err = k_inherited;
  // Files in their place where not empty, opened by the child: read, or
  // written from empty (created with 0644 less the umask).
  std::filesystem::path in_file{};
  std::filesystem::path out_file{};
  std::filesystem::path err_file{};
  bool own_group = false;  // started in a process group of its own
  // A new session whose controlling terminal is the one at this path
  // (opened afresh in the child); none when empty.
  std::string terminal{};
  // Every signal at its default and none blocked, as a shell starts a
  // program; otherwise those of this process (SIGPIPE ignored, see run()).
  bool default_signals = false;
  std::optional<rlim_t> file_size_limit{};  // bytes
};

// Starts the child: its process id. Throws std::runtime_error, saying why,
// when it cannot be started (the program missing, the directory or the
// terminal refused).
pid_t start_child(const ChildSetup& setup);

// Waits for the end of `pid`: its exit status, or 128 + the signal that
// ended it.
int wait_child(pid_t pid);

// The wait status of `pid`, or none when it has not ended within
// `seconds` (it is then killed).
std::optional<int> wait_for(pid_t pid, int seconds);

// The exit status of a wait status, or 128 + the signal that ended it.
int exit_status(int wait_status);

}  // namespace e2e
