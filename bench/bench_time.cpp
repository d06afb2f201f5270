// Runs programs several times and prints, for each, the median wall time and
// the peak resident memory of the child, for the whole-process benchmarks:
//   bench_time [-n RUNS] [-w WARMUPS] COMMAND [:: COMMAND]...
//   COMMAND = [-i STDIN] [-o STDOUT] [-C DIR] [-e NAME=VALUE]... [-r FILE]... -- PROGRAM ARGS...
// -r FILE removes FILE before every run, untimed: a program that writes a
// file then writes a new one each time, and no run pays for discarding what
// the run before it wrote.
// Several commands are run in turns (A B A B ...), so that a figure and the
// reference it is compared with meet the same load on the machine.
// Output, one line per command:
//   median_wall min_wall max_wall median_cpu (seconds) max_rss_kb exit_status
// Standard input and output default to /dev/null (give -o FILE to a program
// that behaves differently when its output goes nowhere); standard error is
// left alone. Programs are started with posix_spawn so the timer adds as
// little as it can to what it measures.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string input = "/dev/null";
  std::string output = "/dev/null";
  std::string dir;
  std::vector<std::string> env_entries;
  std::vector<std::string> removed;
  std::vector<char*> argv;
  std::vector<char*> env;
  std::vector<double> wall;
  std::vector<double> cpu;
  long max_rss_kb = 0;
  int status = -1;
};

int usage() {
  std::fputs(
      "usage: bench_time [-n RUNS] [-w WARMUPS] COMMAND [:: COMMAND]...\n"
      "  COMMAND = [-i IN] [-o OUT] [-C DIR] [-e NAME=VALUE]... [-r FILE]... -- PROGRAM ARGS...\n",
      stderr);
  return 2;
}

// The environment with the -e entries replacing or added to it.
std::vector<char*> child_environment(const std::vector<std::string>& entries) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    const std::size_t name_size = eq ? static_cast<std::size_t>(eq - *e) : std::strlen(*e);
    const bool replaced =
        std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
          return entry.size() > name_size && entry.compare(0, name_size, *e, name_size) == 0 &&
                 entry[name_size] == '=';
        });
    if (!replaced) env.push_back(*e);
  }
  for (const auto& entry : entries) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  return env;
}

// Parses one COMMAND from argv[i], up to the next "::" or the end.
bool parse_command(int argc, char** argv, int& i, Command& command) {
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (i + 1 >= argc) return false;
    const std::string flag = argv[i];
    const char* value = argv[++i];
    if (flag == "-i")
      command.input = value;
    else if (flag == "-o")
      command.output = value;
    else if (flag == "-C")
      command.dir = value;
    else if (flag == "-e")
      command.env_entries.emplace_back(value);
    else if (flag == "-r")
      command.removed.emplace_back(value);
    else
      return false;
  }
  if (i >= argc) return false;
  for (++i; i < argc && std::strcmp(argv[i], "::") != 0; ++i) command.argv.push_back(argv[i]);
  if (command.argv.empty()) return false;
  command.argv.push_back(nullptr);
  command.env = child_environment(command.env_entries);
  return true;
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

bool run_once(Command& command, bool counted) {
  for (const auto& file : command.removed) ::unlink(file.c_str());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, command.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, command.output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!command.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.dir.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int error = posix_spawn(&pid, command.argv[0], &actions, nullptr, command.argv.data(),
                                command.env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "bench_time: cannot start %s: %s\n", command.argv[0],
                 std::strerror(error));
    return false;
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  command.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (counted) {
    command.wall.push_back(std::chrono::duration<double>(end - start).count());
    command.cpu.push_back(seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime));
    command.max_rss_kb = std::max(command.max_rss_kb, usage.ru_maxrss);
  }
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int warmups = 1;
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-n") == 0)
      runs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "-w") == 0)
      warmups = std::atoi(argv[i + 1]);
    else
      break;
  }
  if (runs < 1 || warmups < 0) return usage();
  std::vector<Command> commands;
  while (i < argc) {
    if (!commands.empty()) ++i;  // the "::"
    Command command;
    if (!parse_command(argc, argv, i, command)) return usage();
    commands.push_back(std::move(command));
  }
  if (commands.empty()) return usage();
  for (int w = 0; w < warmups; ++w) {
    for (auto& command : commands) {
      if (!run_once(command, false)) return 1;
    }
  }
  for (int r = 0; r < runs; ++r) {
    for (auto& command : commands) {
      if (!run_once(command, true)) return 1;
    }
  }
  for (const auto& command : commands) {
    std::printf("%.6f %.6f %.6f %.6f %ld %d\n", median(command.wall),
                *std::min_element(command.wall.begin(), command.wall.end()),
                *std::max_element(command.wall.begin(), command.wall.end()), median(command.cpu),
                command.max_rss_kb, command.status);
  }
  return 0;
}
