#pragma once
// Standard input and standard output of the test process put elsewhere for
// a part of a test, the same on every host, so that code that reads keys
// from standard input or writes to standard output runs in the test
// process itself. Each scope puts the stream it found back when it goes.

#include <string>
#include <string_view>

namespace test_support {

enum class InputKind {
  pipe,         // a pipe that holds the bytes, its writer closed
  open_pipe,    // a pipe that holds them, its writer kept for write()
  file,         // a file that holds them, read from its start
  null_device,  // the null device (the bytes are not used)
};

class StandardInputFrom {
 public:
  StandardInputFrom(InputKind kind, const std::string& bytes);
  ~StandardInputFrom();
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;

  // More bytes into an open pipe (from any thread).
  void write(std::string_view bytes);

 private:
  long long m_saved = -1;   // the host's descriptor or handle of the old input
  long long m_writer = -1;  // the open pipe's writing end
};

// Standard output into a pipe whose reader is gone: every write fails.
class StandardOutputToGoneReader {
 public:
  StandardOutputToGoneReader();
  ~StandardOutputToGoneReader();
  StandardOutputToGoneReader(const StandardOutputToGoneReader&) = delete;
  StandardOutputToGoneReader& operator=(const StandardOutputToGoneReader&) = delete;

 private:
  long long m_saved = -1;
};

enum class Stream { output, error };

// Standard output (or standard error) into a file of its own, to be read
// back.
class StandardOutputCapture {
 public:
  explicit StandardOutputCapture(Stream stream = Stream::output);
  ~StandardOutputCapture();
  StandardOutputCapture(const StandardOutputCapture&) = delete;
  StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

  // Everything written to standard output since the capture began.
  std::string taken() const;

 private:
  Stream m_stream;
  std::string m_path;
  long long m_saved = -1;
};

// Writes `bytes` straight to standard output, past any buffer of the C or
// C++ library: what another program sharing the output would do.
void write_standard_output(std::string_view bytes);

}  // namespace test_support
