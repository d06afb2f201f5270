#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// Every program a test starts sees the C locale and no configuration of
// the user who runs the tests, unless the test's own environment entries
// say otherwise: the console bytes and the configuration read are then
// the same on every machine. Set in the test process itself, so that it
// holds for every way a test starts a program.
const bool k_plain_environment = [] {
  ::setenv("LC_ALL", "C", 1);
  ::unsetenv("VEXLO_CONFIG");
  ::setenv("XDG_CONFIG_HOME", "/nonexistent/vexlo-tests/config", 1);
  return true;
}();

}  // namespace

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

std::vector<std::string> merged_environment(const std::vector<std::string>& overrides) {
  std::map<std::string, std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    entries[entry.substr(0, entry.find('='))] = entry;
  }
  for (const auto& entry : overrides) entries[entry.substr(0, entry.find('='))] = entry;
  std::vector<std::string> result;
  for (auto& [name, entry] : entries) result.push_back(entry);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

ProcessResult run(const std::vector<std::string>& argv, const RunOptions& options) {
  // A program that ends without reading all its input must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  int out_pipe[2];
  int in_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(in_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.close_stdin) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  std::vector<std::string> args = argv;
  std::vector<std::string> env = merged_environment(options.env);
  auto arg_ptrs = pointers(args);
  auto env_ptrs = pointers(env);
  // Input that fits the pipe is all there before the program can look for
  // it, so a key poll sees exactly the bytes a test gives, in every run.
  const std::size_t up_front = std::min<std::size_t>(options.input.size(), 60000);
  std::size_t done = 0;
  while (done < up_front) {
    const ssize_t n = write(in_pipe[1], options.input.data() + done, up_front - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, args[0].c_str(), &actions, &attributes, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out_pipe[1]);
  close(in_pipe[0]);
  if (spawned != 0) {
    close(out_pipe[0]);
    close(in_pipe[1]);
    throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(spawned));
  }
  std::thread feeder([fd = in_pipe[1], input = options.input, done]() mutable {
    while (done < input.size()) {
      const ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });
  ProcessResult result;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out_pipe[0]);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  feeder.join();
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return result;
}

std::string bin(const std::string& name) { return std::string(VEXLO_BIN_DIR) + "/" + name; }

ProcessResult run_built(const std::string& name, const std::vector<std::string>& args,
                        const RunOptions& options) {
  std::vector<std::string> argv{bin(name)};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, options);
}

Standins::Standins(const fs::path& dir) : m_dir(dir) { fs::create_directories(dir); }

void Standins::install(const std::string& name) const {
  const fs::path target = m_dir / name;
  std::error_code error;
  fs::remove(target, error);
  fs::create_symlink(VEXLO_STANDIN, target);
}

namespace {
void write_lines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::trunc);
  for (const auto& line : lines) out << line << '\n';
}
}  // namespace

void Standins::script_exits(const std::string& name, const std::vector<std::string>& codes) const {
  write_lines(m_dir / (name + ".exit"), codes);
}

void Standins::script_touch(const std::string& name, const std::vector<std::string>& paths) const {
  write_lines(m_dir / (name + ".touch"), paths);
}

void Standins::script_remove(const std::string& name, const std::vector<std::string>& paths) const {
  write_lines(m_dir / (name + ".rm"), paths);
}

void Standins::script_put(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& files) const {
  std::vector<std::string> lines;
  for (const auto& [from, to] : files) {
    lines.push_back(from);
    lines.push_back(to);
  }
  write_lines(m_dir / (name + ".put"), lines);
}

std::vector<Standins::Call> Standins::calls() const {
  std::vector<Call> result;
  std::istringstream log(read_file(m_dir / "calls.log"));
  for (std::string name; std::getline(log, name);) {
    Call call{name, {}};
    std::string count_line;
    std::getline(log, count_line);
    const int count = std::atoi(count_line.c_str());
    for (int i = 0; i < count; ++i) {
      std::string length_text;
      std::getline(log, length_text, ':');
      std::string arg(static_cast<std::size_t>(std::atoi(length_text.c_str())), '\0');
      log.read(arg.data(), static_cast<std::streamsize>(arg.size()));
      log.get();  // the line feed after the argument
      call.argv.push_back(arg);
    }
    result.push_back(call);
  }
  return result;
}

std::vector<std::string> Standins::env() const {
  return {"STANDIN_DIR=" + m_dir.string(), "PATH=" + m_dir.string()};
}

std::string install_vexlo(const fs::path& dir, const char* cfg) {
  fs::create_directories(dir);
  const fs::path program = dir / "vexlo";
  fs::copy_file(bin("vexlo"), program, fs::copy_options::overwrite_existing);
  if (cfg) std::ofstream(dir / "vexlo.cfg", std::ios::binary | std::ios::trunc) << cfg;
  return program.string();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace e2e
