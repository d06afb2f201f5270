#include "ish/testing/fake_host.h"

#include <algorithm>

namespace ish::testing {

namespace {

class FakeInput : public InputBytes {
 public:
  explicit FakeInput(std::string bytes) : m_bytes(std::move(bytes)) {}
  std::span<const unsigned char> bytes() const override {
    return {reinterpret_cast<const unsigned char*>(m_bytes.data()), m_bytes.size()};
  }

 private:
  std::string m_bytes;
};

class FakeStore : public FileStore {
 public:
  FakeStore(FakeHost& host, std::string prefix) : m_host(host), m_prefix(std::move(prefix)) {}
  bool store(std::string_view name, std::span<const unsigned char> data,
             std::optional<std::time_t> modified, std::string& error) override {
    const auto& refused = m_host.refused_names;
    if (std::find(refused.begin(), refused.end(), name) != refused.end()) {
      error = "Permission denied";
      return false;
    }
    m_host.stored.push_back(
        {m_prefix, std::string(name), std::string(data.begin(), data.end()), modified});
    return true;
  }

 private:
  FakeHost& m_host;
  std::string m_prefix;
};

}  // namespace

std::unique_ptr<InputBytes> FakeHost::read_input(const std::string& path, std::string& error) {
  const auto it = inputs.find(path);
  if (it == inputs.end()) {
    error = "No such file or directory";
    return nullptr;
  }
  auto input = std::make_unique<FakeInput>(it->second);
  if (const auto t = input_times.find(path); t != input_times.end()) input->modified = t->second;
  return input;
}

std::unique_ptr<FileStore> FakeHost::open_store(const std::string& prefix, std::string& error) {
  opened_stores.push_back(prefix);
  if (std::find(missing_directories.begin(), missing_directories.end(), prefix) !=
      missing_directories.end()) {
    error = prefix + ": No such file or directory";
    return nullptr;
  }
  return std::make_unique<FakeStore>(*this, prefix);
}

bool FakeHost::is_directory(const std::string& path) {
  return std::find(directories.begin(), directories.end(), path) != directories.end();
}

}  // namespace ish::testing
