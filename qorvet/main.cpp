// qorvet: lists the F: commands of one ray file.

#include <span>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "qorvet/qorvet_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::program_arguments(argc, argv);
  std::vector<const char*> pointers;
  pointers.reserve(args.size());
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  return qorvet::run_qorvet(pointers, qorvet::host_ray_files(), qorvet::host_console());
}
