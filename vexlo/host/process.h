#pragma once
// One child process of the run: started from a path with an argument vector,
// no shell, the run's environment handed over unchanged; then waited for.

#include <optional>
#include <span>
#include <string>

#include "vexlo/host/start_outcome.h"

namespace platform {

struct StartAttempt;

// A started program. The object waits for the program when it goes without
// having waited, so no finished child is left behind.
class ChildProcess {
 public:
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Waits for the program to end. Returns its exit code in the low 8 bits
  // and 0 in the high 8 bits; for a program ended by a signal, 1 in the
  // high 8 bits and 128 + the signal number in the low 8 bits. When the end
  // cannot be fetched, 1 in the high and 255 in the low 8 bits, so it never
  // reads as a success. A second call returns the first result.
  int wait();

 private:
  friend StartAttempt start_child(const std::string& path, std::span<const std::string> args);
  explicit ChildProcess(long id) : m_id(id) {}
  long m_id = -1;
  std::optional<int> m_result;
};

struct StartAttempt {
  StartOutcome outcome = StartOutcome::not_found;
  int error = 0;                      // the system's reason when nothing started
  std::optional<ChildProcess> child;  // the program, when it started
};

// Starts the file at `path` (relative to the current directory unless it
// is absolute; never looked for anywhere else) with the argument vector
// `path` followed by `args`. The program gets the keyboard interrupt, quit,
// hang-up, termination, pipe and child signals at their defaults and no
// blocked signals, whatever the run itself does with them. A missing file
// or directory on the way is `not_found`; every other reason (not
// executable, not a program, too long an argument list, no memory) is
// `failed`. A file that is not a program is never handed to a shell.
StartAttempt start_child(const std::string& path, std::span<const std::string> args);

// The system's name of a signal in words ("Killed" for 9); "" where the
// host has no signals.
std::string signal_text(int signal);

// The system's reason for a start failure (StartAttempt::error), in plain
// words: what the user can do something about.
std::string start_error_text(int error);

// The running program's real path, from its path as own_program_path gives
// it, symbolic links resolved; none when it cannot be resolved.
std::optional<std::string> real_program_path(const std::string& program_path);

}  // namespace platform
