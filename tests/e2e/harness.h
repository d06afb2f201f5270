#pragma once
// What the end-to-end tests share: temporary directories, running a built
// program as a child process with given input and environment, and the
// stand-in programs with their recorded calls.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace e2e {

namespace fs = std::filesystem;

// vexlo's two banner lines, the start of all its output.
inline const std::string k_banner =
    "vexlo 1.0 - opens the files carried in a communications log\r\n(c) the vexlo project\r\n";

// The lines of `text`, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
using TempDir = test_support::ScratchDirectory;

std::string read_file(const fs::path& path);

struct ProcessResult {
  std::string out;  // everything written to standard output, byte for byte
  int status = -1;  // the exit status, or 128 + the signal number
};

struct RunOptions {
  fs::path cwd;                  // working directory (the current one when empty)
  std::string input;             // bytes on standard input (then its end)
  std::vector<std::string> env;  // "NAME=value" entries that replace or add to the environment
  bool close_stdin = false;      // standard input closed instead of fed
  bool own_group = false;        // started in a process group of its own
};

// Runs `argv` (argv[0] is the path of the program) and waits for it.
ProcessResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

// Path of a program built into build/bin.
std::string bin(const std::string& name);

// Runs the built program `name` with `args` and waits for it.
ProcessResult run_built(const std::string& name, const std::vector<std::string>& args,
                        const RunOptions& options = {});

// A directory of stand-in programs for PATH, recording into itself.
class Standins {
 public:
  explicit Standins(const fs::path& dir);
  // Makes `name` a stand-in in the directory.
  void install(const std::string& name) const;
  // The exit codes of the successive calls of `name` (the last repeats);
  // "sig N" ends the call with signal N.
  void script_exits(const std::string& name, const std::vector<std::string>& codes) const;
  // Files that each call of `name` creates, or deletes.
  void script_touch(const std::string& name, const std::vector<std::string>& paths) const;
  void script_remove(const std::string& name, const std::vector<std::string>& paths) const;
  // Files that each call of `name` puts in place: the bytes of `first`
  // written as a new file at `second` (renamed into place).
  void script_put(const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& files) const;

  struct Call {
    std::string name;
    std::vector<std::string> argv;  // argv[0] is the path the program was started under
  };
  std::vector<Call> calls() const;

  const fs::path& dir() const { return m_dir; }
  // "STANDIN_DIR=..." and "PATH=<dir>" for RunOptions::env.
  std::vector<std::string> env() const;

 private:
  fs::path m_dir;
};

// Places a copy of build/bin/vexlo at `dir`/vexlo with `cfg` beside it as
// vexlo.cfg (no cfg when `cfg` is null); returns the program's path.
std::string install_vexlo(const fs::path& dir, const char* cfg);

}  // namespace e2e
