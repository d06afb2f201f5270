// qorvet: lists the F: commands of one ray file.

#include <span>

#include "checker/qorvet_run.h"

int main(int argc, char** argv) {
  const std::span<const char* const> args(argv, static_cast<std::size_t>(argc));
  return qorvet::run_qorvet(args, qorvet::host_ray_files(), qorvet::host_console());
}
