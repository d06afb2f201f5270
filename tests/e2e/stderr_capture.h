#pragma once
// Runs a program as e2e::run does and also keeps what it writes to standard
// error: the child inherits this process's standard error, which points to
// a temporary file for the time of the run.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

struct StreamsResult {
  std::string out;
  std::string err;
  int status = -1;
};

inline StreamsResult run_keeping_stderr(const std::vector<std::string>& argv,
                                        const RunOptions& options = {}) {
  std::FILE* err_file = std::tmpfile();
  if (!err_file) return {};
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(err_file), STDERR_FILENO);
  ProcessResult result;
  try {
    result = run(argv, options);
  } catch (...) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(err_file);
    throw;
  }
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string err;
  std::rewind(err_file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, err_file)) > 0;)
    err.append(buffer, n);
  std::fclose(err_file);
  return {result.out, err, result.status};
}

}  // namespace e2e
