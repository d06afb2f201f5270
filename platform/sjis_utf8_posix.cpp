#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/sjis_utf8.h"

namespace console_text {

namespace {

const iconv_t k_no_descriptor = reinterpret_cast<iconv_t>(-1);

iconv_t descriptor_of(void* stored) { return static_cast<iconv_t>(stored); }

// Length of the character that starts `bytes` and does not convert: a lead
// byte with its second byte, or one byte.
std::size_t unconvertible_length(const char* bytes, std::size_t left) {
  if (left >= 2 && is_lead_byte(static_cast<unsigned char>(bytes[0])) &&
      is_trail_byte(static_cast<unsigned char>(bytes[1]))) {
    return 2;
  }
  return 1;
}

// A conversion of this thread's, opened at its first use and kept for the
// thread's life: names are converted one at a time, many per run.
class ThreadConversion {
 public:
  ThreadConversion(const char* to_code, const char* from_code)
      : m_descriptor(::iconv_open(to_code, from_code)) {}
  ~ThreadConversion() {
    if (m_descriptor != k_no_descriptor) ::iconv_close(m_descriptor);
  }
  ThreadConversion(const ThreadConversion&) = delete;
  ThreadConversion& operator=(const ThreadConversion&) = delete;
  // The descriptor in its initial state, or k_no_descriptor.
  iconv_t fresh() {
    if (m_descriptor != k_no_descriptor) ::iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr);
    return m_descriptor;
  }

 private:
  iconv_t m_descriptor;
};

// `text` converted as a whole, or none when any of it does not convert
// (or holds a NUL, which no name may).
std::optional<std::string> convert_all(ThreadConversion& conversion, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const iconv_t descriptor = conversion.fresh();
  if (descriptor == k_no_descriptor) return std::nullopt;
  std::string out;
  char* in = const_cast<char*>(text.data());  // iconv does not write to it
  std::size_t in_left = text.size();
  bool whole = true;
  while (in_left > 0 && whole) {
    char buffer[1024];
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t done = ::iconv(descriptor, &in, &in_left, &to, &to_left);
    const int why = errno;
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    whole = done != static_cast<std::size_t>(-1) || why == E2BIG;
  }
  // A character cut short at the end is no character either.
  if (whole) {
    char buffer[16];
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    whole = ::iconv(descriptor, nullptr, nullptr, &to, &to_left) != static_cast<std::size_t>(-1);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
  }
  if (!whole) return std::nullopt;
  return out;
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

std::optional<std::string> sjis_name_to_utf8(std::string_view name) {
  // The code page's one-byte "\" is its only way to a separator, and a
  // base name holds none; a character of two bytes never gives one.
  thread_local ThreadConversion to_utf8("UTF-8", "CP932");
  return convert_all(to_utf8, name);
}

std::optional<std::string> utf8_to_sjis(std::string_view text) {
  thread_local ThreadConversion to_sjis("CP932", "UTF-8");
  return convert_all(to_sjis, text);
}

bool locale_is_utf8() {
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string saved = current ? current : "C";
  bool known = false;
  bool utf8 = false;
  if (std::setlocale(LC_ALL, "")) {
    const char* set = ::nl_langinfo(CODESET);
    known = set != nullptr;
    utf8 = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
  }
  std::setlocale(LC_ALL, saved.c_str());
  if (known) return utf8;
  const auto value = [](const char* variable) -> std::optional<std::string_view> {
    const char* text = std::getenv(variable);
    return text ? std::optional<std::string_view>(text) : std::nullopt;
  };
  return locale_names_utf8(value("LC_ALL"), value("LC_CTYPE"), value("LANG"));
}

}  // namespace console_text
