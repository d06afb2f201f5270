// A stand-in for the programs vexlo starts ("ish", "lha", configured
// commands). It is installed under their names and, when STANDIN_DIR is set:
//  - appends its name and argument vector to STANDIN_DIR/calls.log;
//  - puts files in place as listed in STANDIN_DIR/<name>.put (pairs of
//    lines: a file whose bytes to take, then the path to write them to, as
//    a new file renamed into place the way a decoder writes);
//  - creates the files listed in STANDIN_DIR/<name>.touch (one path a line);
//  - deletes the files listed in STANDIN_DIR/<name>.rm;
//  - exits with the code on line k of STANDIN_DIR/<name>.exit for its k-th
//    call (the last line repeats; "sig N" kills itself with signal N,
//    "group N" its whole process group, the one who started it too).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string base_of(const char* path) {
  std::string p(path);
  const auto slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir_env = std::getenv("STANDIN_DIR");
  if (!dir_env) return 0;
  const std::string dir(dir_env);
  const std::string name = base_of(argv[0]);

  {
    std::ofstream log(dir + "/calls.log", std::ios::app | std::ios::binary);
    log << name << '\n' << argc << '\n';
    for (int i = 0; i < argc; ++i) {
      const std::string arg(argv[i]);
      log << arg.size() << ':' << arg << '\n';
    }
  }
  int call = 0;
  {
    const std::string count_path = dir + "/" + name + ".count";
    const auto counted = lines_of(count_path);
    if (!counted.empty()) call = std::atoi(counted[0].c_str());
    std::ofstream(count_path, std::ios::trunc) << call + 1 << '\n';
  }
  const auto puts = lines_of(dir + "/" + name + ".put");
  for (std::size_t i = 0; i + 1 < puts.size(); i += 2) {
    const std::string part = puts[i + 1] + ".standin-part";
    {
      std::ifstream from(puts[i], std::ios::binary);
      std::ofstream to(part, std::ios::binary | std::ios::trunc);
      to << from.rdbuf();
    }
    std::rename(part.c_str(), puts[i + 1].c_str());
  }
  for (const auto& path : lines_of(dir + "/" + name + ".touch")) {
    std::ofstream(path, std::ios::app);
  }
  for (const auto& path : lines_of(dir + "/" + name + ".rm")) {
    std::remove(path.c_str());
  }
  const auto codes = lines_of(dir + "/" + name + ".exit");
  if (codes.empty()) return 0;
  const std::string& code =
      codes[std::min<std::size_t>(static_cast<std::size_t>(call), codes.size() - 1)];
  if (code.rfind("group ", 0) == 0) {
    ::kill(0, std::atoi(code.c_str() + 6));
    pause();
  }
  if (code.rfind("sig ", 0) == 0) {
    const int sig = std::atoi(code.c_str() + 4);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    pause();
  }
  return std::atoi(code.c_str());
}
