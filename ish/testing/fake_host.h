#pragma once
// A host in memory for the command tests: inputs by path, stores that
// record what was written, and the two console streams as strings.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ish/host.h"

namespace ish::testing {

class FakeHost : public Host {
 public:
  struct Stored {
    std::string prefix;
    std::string name;
    std::string data;
    std::optional<std::time_t> modified;
  };

  std::map<std::string, std::string> inputs;       // path -> bytes
  std::map<std::string, std::time_t> input_times;  // path -> modification time
  std::vector<std::string> missing_directories;    // prefixes whose store cannot be opened
  std::vector<std::string> directories;            // paths that name existing directories
  std::vector<std::string> unmakable_directories;  // paths make_directories fails for
  std::vector<std::string> made_directories;
  std::vector<std::string> refused_names;   // names whose store() fails
  std::vector<std::string> existing_files;  // paths (prefix + name) there before the run
  std::vector<std::string> cut_inputs;      // paths that become shorter while read
  std::vector<Stored> stored;
  std::vector<std::string> opened_stores;
  std::vector<platform::ExistingFiles> store_modes;  // of each opened store
  StringSink out_sink;
  StringSink err_sink;

  std::unique_ptr<InputBytes> read_input(const std::string& path, std::string& error) override;
  std::unique_ptr<FileStore> open_store(const std::string& prefix, platform::ExistingFiles existing,
                                        std::string& error) override;
  bool is_directory(const std::string& path) override;
  bool make_directories(const std::string& path, std::string& error) override;
  ByteSink& out() override { return out_sink; }
  ByteSink& err() override { return err_sink; }
};

}  // namespace ish::testing
