#pragma once
// A run for the tests of one stage or step: the fake console and runner,
// a clock that never moves, and the work directory, the protected files,
// the naming of files on disk and the work files (the host's own unless
// told) that the test gives. Nothing is read or started until the test
// calls a stage.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_names.h"
#include "vexlo/host/clock.h"
#include "vexlo/run.h"
#include "vexlo/run_sequence.h"
#include "vexlo/testing/fake_console.h"
#include "vexlo/testing/fake_runner.h"

namespace vexlo::testing {

class StillClock final : public platform::Clock {
 public:
  std::int64_t now() override { return 1000; }
};

struct RunOverFakes {
  explicit RunOverFakes(std::optional<std::string> work_dir = std::nullopt,
                        std::vector<std::string> protected_files = {},
                        platform::FileNames file_names = platform::FileNames(),
                        platform::WorkFiles& files = platform::host_work_files())
      : host{.console = console,
             .runner = runner,
             .clock = clock,
             .program_path = "vexlo",
             .files = files,
             .file_names = file_names},
        run(host, "vexlo.cfg", "log.txt", std::move(work_dir), std::move(protected_files)) {}

  FakeConsole console;
  FakeRunner runner;
  StillClock clock;
  Host host;
  Run run;
};

}  // namespace vexlo::testing
