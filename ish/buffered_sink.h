#pragma once
// A sink that gathers small writes and hands them to the host in large
// ones: standard output and standard error of every host.

#include <string>
#include <string_view>

#include "ish/byte_sink.h"

namespace ish {

class BufferedSink : public ByteSink {
 public:
  // Unbuffered, every write goes out at once (standard error, so that no
  // message is lost to a signal).
  explicit BufferedSink(bool buffered) : m_buffered(buffered) {}
  void write(std::string_view bytes) override {
    if (m_buffer.size() + bytes.size() > k_buffer) flush();
    if (!m_buffered || bytes.size() >= k_buffer) {
      send_checked(bytes);  // large writes go straight through
    } else {
      m_buffer.append(bytes);
    }
  }
  bool good() const override { return m_good; }
  // Every host's sink calls this from its destructor: `send` is its own.
  void flush() {
    send_checked(m_buffer);
    m_buffer.clear();
  }

 protected:
  // Writes all of `bytes` (never empty); false when that failed.
  virtual bool send(std::string_view bytes) = 0;

 private:
  static constexpr std::size_t k_buffer = 1 << 16;
  void send_checked(std::string_view bytes) {
    if (!bytes.empty() && !send(bytes)) m_good = false;
  }
  bool m_buffered;
  std::string m_buffer;
  bool m_good = true;
};

}  // namespace ish
