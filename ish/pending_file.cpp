#include "ish/pending_file.h"

#include "ish/host.h"

namespace ish {

namespace {

class MemoryPendingFile : public PendingFile {
 public:
  explicit MemoryPendingFile(FileStore& store) : m_store(store) {}
  void append(std::span<const unsigned char> bytes) override {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  }
  bool read_back(const std::function<void(std::span<const unsigned char>)>& use,
                 std::string&) override {
    use(m_bytes);
    return true;
  }
  StoreResult commit(std::string_view name, std::optional<std::time_t> modified,
                     std::string& error) override {
    return m_store.store(name, m_bytes, modified, error);
  }

 private:
  FileStore& m_store;
  std::vector<unsigned char> m_bytes;
};

}  // namespace

std::unique_ptr<PendingFile> make_memory_pending_file(FileStore& store) {
  return std::make_unique<MemoryPendingFile>(store);
}

}  // namespace ish
