#pragma once
// A program runner for tests: records every call and answers from a script.

#include <functional>
#include <string>
#include <vector>

#include "vexlo/run_program.h"

namespace vexlo::testing {

struct RecordedRun {
  RunMode mode;
  std::vector<std::string> argv;
};

class FakeRunner final : public ProgramRunner {
 public:
  std::vector<RecordedRun> calls;
  // Gives the result of a call; 0 for every call when not set.
  std::function<int(const RecordedRun&)> answer;

  int run(RunMode mode, std::span<const std::string> argv) override {
    calls.push_back({mode, std::vector<std::string>(argv.begin(), argv.end())});
    return answer ? answer(calls.back()) : 0;
  }
};

}  // namespace vexlo::testing
