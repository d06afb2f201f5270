#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/standard_streams.h"

namespace test_support {

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

// A new file under the temporary directory, open for reading and writing;
// its name in `name`.
int new_file(std::string& name) {
  name = (std::filesystem::temp_directory_path() / "vexlo-stream-XXXXXX").string();
  return ::mkstemp(name.data());
}

// A file nobody else names, open for reading and writing.
int anonymous_file() {
  std::string name;
  const int fd = new_file(name);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// The descriptor standard input is to read; an open pipe's writer in
// `writer`.
int input_of(InputKind kind, const std::string& bytes, long long& writer) {
  if (kind == InputKind::null_device) return ::open("/dev/null", O_RDONLY);
  if (kind == InputKind::file) {
    const int fd = anonymous_file();
    write_all(fd, bytes);
    ::lseek(fd, 0, SEEK_SET);
    return fd;
  }
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  write_all(ends[1], bytes);
  if (kind == InputKind::open_pipe) {
    writer = ends[1];
  } else {
    ::close(ends[1]);
  }
  return ends[0];
}

// Puts `replacement` in place of `standard`; the old one's duplicate.
long long replace_standard(int standard, int replacement) {
  const int saved = ::dup(standard);
  if (replacement >= 0) {
    ::dup2(replacement, standard);
    ::close(replacement);
  }
  return saved;
}

void restore_standard(int standard, long long saved) {
  if (saved < 0) return;
  ::dup2(static_cast<int>(saved), standard);
  ::close(static_cast<int>(saved));
}

int descriptor_of(Stream stream) {
  return stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

StandardInputFrom::StandardInputFrom(InputKind kind, const std::string& bytes) {
  m_saved = replace_standard(STDIN_FILENO, input_of(kind, bytes, m_writer));
}

StandardInputFrom::~StandardInputFrom() {
  restore_standard(STDIN_FILENO, m_saved);
  if (m_writer >= 0) ::close(static_cast<int>(m_writer));
}

void StandardInputFrom::write(std::string_view bytes) {
  if (m_writer >= 0) write_all(static_cast<int>(m_writer), bytes);
}

StandardOutputToGoneReader::StandardOutputToGoneReader() {
  std::fflush(stdout);
  int ends[2];
  if (::pipe(ends) != 0) return;
  ::close(ends[0]);
  m_saved = replace_standard(STDOUT_FILENO, ends[1]);
}

StandardOutputToGoneReader::~StandardOutputToGoneReader() {
  restore_standard(STDOUT_FILENO, m_saved);
}

StandardOutputCapture::StandardOutputCapture(Stream stream) : m_stream(stream) {
  std::fflush(nullptr);
  std::string name;
  const int fd = new_file(name);
  if (fd >= 0) m_path = name;
  m_saved = replace_standard(descriptor_of(stream), fd);
}

StandardOutputCapture::~StandardOutputCapture() {
  std::fflush(nullptr);
  restore_standard(descriptor_of(m_stream), m_saved);
  if (!m_path.empty()) ::unlink(m_path.c_str());
}

std::string StandardOutputCapture::taken() const {
  std::ifstream in(m_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_standard_output(std::string_view bytes) { write_all(STDOUT_FILENO, bytes); }

}  // namespace test_support
