#pragma once
// A work directory for tests: the file system held in memory, listings by
// directory, identities by path.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "names/sjis.h"
#include "vexlo/host/work_snapshot.h"

namespace vexlo::testing {

class FakeWorkFiles final : public platform::WorkFiles {
 public:
  bool fold_case = false;
  std::map<std::string, platform::DirectoryListing> directories;
  std::map<std::string, platform::FileIdentity> identities;
  std::vector<std::string> listed;     // directories asked for, in order
  std::vector<std::string> looked_at;  // names asked for one by one, in order

  platform::DirectoryListing list_regular_files(const std::string& directory) override {
    listed.push_back(directory);
    return directories[directory];
  }
  std::optional<platform::FileStamp> regular_file(const std::string& directory,
                                                  const std::string& name) override {
    looked_at.push_back(name);
    for (const auto& [held, stamp] : directories[directory]) {
      if (fold_case ? names::equal_ignoring_case(held, name) : held == name) return stamp;
    }
    return std::nullopt;
  }
  std::optional<platform::FileIdentity> identity(const std::string& path) override {
    const auto it = identities.find(path);
    if (it == identities.end()) return std::nullopt;
    return it->second;
  }
  bool names_fold_case() const override { return fold_case; }
};

// A stamp of a regular file: which file, its size and times.
inline platform::FileStamp stamp(unsigned long long inode, std::int64_t modified_ns = 0,
                                 std::uint64_t size = 1) {
  platform::FileStamp s;
  s.identity = {1, inode};
  s.size = size;
  s.modified_seconds = 100;
  s.modified_nanoseconds = modified_ns;
  s.changed_seconds = 100;
  s.changed_nanoseconds = modified_ns;
  return s;
}

}  // namespace vexlo::testing
