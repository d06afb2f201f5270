#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/sjis_utf8.h"

namespace console_text {

namespace {

const iconv_t k_no_descriptor = reinterpret_cast<iconv_t>(-1);

iconv_t descriptor_of(void* stored) { return static_cast<iconv_t>(stored); }

// Bytes of `bytes` that form whole characters; a lead byte at the very end
// is left out. A lead byte followed by a byte that cannot be its second is
// a character of one byte (it does not convert), so it never takes a CR or
// LF with it.
std::size_t whole_characters(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (!is_lead_byte(byte)) {
      ++at;
    } else if (at + 1 == bytes.size()) {
      return at;
    } else {
      at += is_trail_byte(static_cast<unsigned char>(bytes[at + 1])) ? 2 : 1;
    }
  }
  return at;
}

// Length of the character that starts `bytes` and does not convert: a lead
// byte with its second byte, or one byte.
std::size_t unconvertible_length(const char* bytes, std::size_t left) {
  if (left >= 2 && is_lead_byte(static_cast<unsigned char>(bytes[0])) &&
      is_trail_byte(static_cast<unsigned char>(bytes[1]))) {
    return 2;
  }
  return 1;
}

}  // namespace

SjisToUtf8::SjisToUtf8() {
  const iconv_t opened = ::iconv_open("UTF-8", "CP932");
  m_descriptor = opened == k_no_descriptor ? nullptr : static_cast<void*>(opened);
}

SjisToUtf8::~SjisToUtf8() {
  if (m_descriptor) ::iconv_close(descriptor_of(m_descriptor));
}

bool SjisToUtf8::usable() const { return m_descriptor != nullptr; }

void SjisToUtf8::convert(std::string_view bytes, std::string& out) {
  if (bytes.empty()) return;
  if (m_held) {
    m_held = false;
    if (is_trail_byte(static_cast<unsigned char>(bytes[0]))) {
      const char pair[2] = {m_lead, bytes[0]};
      convert_whole(std::string_view(pair, 2), out);
      bytes.remove_prefix(1);
    } else {
      out.append(k_replacement);
    }
  }
  const std::size_t whole = whole_characters(bytes);
  convert_whole(bytes.substr(0, whole), out);
  if (whole < bytes.size()) {
    m_held = true;
    m_lead = bytes[whole];
  }
}

void SjisToUtf8::finish(std::string& out) {
  if (m_held) out.append(k_replacement);
  m_held = false;
}

void SjisToUtf8::convert_whole(std::string_view bytes, std::string& out) {
  if (!m_descriptor) {
    out.append(bytes);
    return;
  }
  const iconv_t descriptor = descriptor_of(m_descriptor);
  char* in = const_cast<char*>(bytes.data());  // iconv does not write to it
  std::size_t in_left = bytes.size();
  char buffer[1024];
  while (in_left > 0) {
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t done = ::iconv(descriptor, &in, &in_left, &to, &to_left);
    const int why = errno;
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1) || why == E2BIG) continue;
    // A byte or a character without a UTF-8 form (or, never expected here,
    // a character cut short): shown as U+FFFD, and the text goes on.
    const std::size_t skip = unconvertible_length(in, in_left);
    out.append(k_replacement);
    in += skip;
    in_left -= skip;
  }
  ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
}

std::string sjis_to_utf8(std::string_view bytes) {
  SjisToUtf8 converter;
  std::string out;
  converter.convert(bytes, out);
  converter.finish(out);
  return out;
}

bool locale_is_utf8() {
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_ALL, "")) {
    const char* set = ::nl_langinfo(CODESET);
    utf8 = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
  }
  std::setlocale(LC_ALL, saved.c_str());
  return utf8;
}

bool shows_utf8(int fd) { return ::isatty(fd) == 1 && locale_is_utf8(); }

StandardText::StandardText() {
  if (shows_utf8(STDOUT_FILENO)) {
    m_to_utf8 = std::make_unique<SjisToUtf8>();
    if (!m_to_utf8->usable()) m_to_utf8.reset();  // then the bytes go out as they are
  }
  m_errors_utf8 = m_to_utf8 && ::isatty(STDERR_FILENO) == 1;
}

std::string_view StandardText::output(std::string_view bytes, std::string& room) {
  if (!m_to_utf8) return bytes;
  room.clear();
  m_to_utf8->convert(bytes, room);
  return room;
}

std::string_view StandardText::finish(std::string& room) {
  room.clear();
  if (m_to_utf8) m_to_utf8->finish(room);
  return room;
}

std::string StandardText::error_line(std::string_view line) const {
  return m_errors_utf8 ? sjis_to_utf8(line) : std::string(line);
}

}  // namespace console_text
