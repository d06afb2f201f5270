#include "ish/testing/fake_host.h"

#include <algorithm>

namespace ish::testing {

namespace {

class FakeInput : public InputBytes {
 public:
  FakeInput(std::string bytes, bool cut) : m_bytes(std::move(bytes)), m_cut(cut) {}
  std::span<const unsigned char> bytes() const override {
    return {reinterpret_cast<const unsigned char*>(m_bytes.data()), m_bytes.size()};
  }
  bool cut_short() override { return m_cut; }

 private:
  std::string m_bytes;
  bool m_cut;
};

class FakeStore : public FileStore {
 public:
  FakeStore(FakeHost& host, std::string prefix, platform::ExistingFiles existing)
      : m_host(host), m_prefix(std::move(prefix)), m_existing(existing) {}
  StoreResult store(std::string_view name, std::span<const unsigned char> data,
                    std::optional<std::time_t> modified, std::string& error) override {
    const auto& refused = m_host.refused_names;
    if (std::find(refused.begin(), refused.end(), name) != refused.end()) {
      error = "Permission denied";
      return StoreResult::failed;
    }
    const std::string path = m_prefix + std::string(name);
    const auto& stored = m_host.stored;
    const bool stored_here = std::any_of(stored.begin(), stored.end(),
                                         [&](const auto& s) { return s.prefix + s.name == path; });
    auto& existing = m_host.existing_files;
    const auto there = std::find(existing.begin(), existing.end(), path);
    if (stored_here || (there != existing.end() && m_existing == platform::ExistingFiles::keep))
      return StoreResult::name_taken;
    if (there != existing.end()) existing.erase(there);
    m_host.stored.push_back(
        {m_prefix, std::string(name), std::string(data.begin(), data.end()), modified});
    return StoreResult::stored;
  }

 private:
  FakeHost& m_host;
  std::string m_prefix;
  platform::ExistingFiles m_existing;
};

}  // namespace

std::unique_ptr<InputBytes> FakeHost::read_input(const std::string& path, std::string& error) {
  const auto it = inputs.find(path);
  if (it == inputs.end()) {
    error = "No such file or directory";
    return nullptr;
  }
  const bool cut = std::find(cut_inputs.begin(), cut_inputs.end(), path) != cut_inputs.end();
  auto input = std::make_unique<FakeInput>(it->second, cut);
  if (const auto t = input_times.find(path); t != input_times.end()) input->modified = t->second;
  return input;
}

std::unique_ptr<FileStore> FakeHost::open_store(const std::string& prefix,
                                                platform::ExistingFiles existing,
                                                std::string& error) {
  opened_stores.push_back(prefix);
  store_modes.push_back(existing);
  if (std::find(missing_directories.begin(), missing_directories.end(), prefix) !=
      missing_directories.end()) {
    error = prefix + ": No such file or directory";
    return nullptr;
  }
  return std::make_unique<FakeStore>(*this, prefix, existing);
}

bool FakeHost::is_directory(const std::string& path) {
  return std::find(directories.begin(), directories.end(), path) != directories.end();
}

bool FakeHost::make_directories(const std::string& path, std::string& error) {
  if (std::find(unmakable_directories.begin(), unmakable_directories.end(), path) !=
      unmakable_directories.end()) {
    error = "Permission denied";
    return false;
  }
  made_directories.push_back(path);
  directories.push_back(path);
  return true;
}

}  // namespace ish::testing
