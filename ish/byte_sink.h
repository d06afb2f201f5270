#pragma once
// Where generated text goes: standard output, a file, or a string in tests.

#include <string>
#include <string_view>

namespace ish {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // False once any write failed.
  virtual bool good() const { return true; }
};

class StringSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { m_text.append(bytes); }
  const std::string& text() const { return m_text; }

 private:
  std::string m_text;
};

}  // namespace ish
