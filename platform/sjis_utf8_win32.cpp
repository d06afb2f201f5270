#include <windows.h>

#include <cstdlib>

#include "platform/sjis_utf8.h"

namespace console_text {

namespace {

constexpr UINT k_shift_jis = 932;

// The UTF-8 form of the wide text `wide`.
void append_utf8(const wchar_t* wide, int count, std::string& out) {
  if (count <= 0) return;
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, count, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(size));
  ::WideCharToMultiByte(CP_UTF8, 0, wide, count, out.data() + at, size, nullptr, nullptr);
}

// Length of the character that starts `bytes`: a lead byte with a byte
// that may follow it, or one byte.
std::size_t character_length(std::string_view bytes) {
  if (bytes.size() >= 2 && is_lead_byte(static_cast<unsigned char>(bytes[0])) &&
      is_trail_byte(static_cast<unsigned char>(bytes[1]))) {
    return 2;
  }
  return 1;
}

// Whether `bytes` holds 0x80 as a character of its own: the system takes
// it for U+0080, the other hosts for no character, which it is in the
// code page's Shift-JIS.
bool has_lone_0x80(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = character_length(bytes.substr(at));
    if (length == 1 && static_cast<unsigned char>(bytes[at]) == 0x80) return true;
    at += length;
  }
  return false;
}

// `bytes` of code page `code_page` as wide text; none when any of it has
// no character there.
std::optional<std::wstring> wide_of(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (code_page == k_shift_jis && has_lone_0x80(bytes)) return std::nullopt;
  const int length = static_cast<int>(bytes.size());
  const int size =
      ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), size);
  return wide;
}

}  // namespace

// The system converts by itself: there is nothing to open or close.
SjisToUtf8::SjisToUtf8() : m_descriptor(this) {}

SjisToUtf8::~SjisToUtf8() = default;

bool SjisToUtf8::usable() const { return true; }

void SjisToUtf8::convert_whole(std::string_view bytes, std::string& out) {
  if (const std::optional<std::wstring> wide = wide_of(k_shift_jis, bytes)) {
    append_utf8(wide->data(), static_cast<int>(wide->size()), out);
    return;
  }
  // Something in it has no character: a character at a time, U+FFFD for
  // each one that does not convert.
  while (!bytes.empty()) {
    const std::size_t length = character_length(bytes);
    if (const std::optional<std::wstring> wide = wide_of(k_shift_jis, bytes.substr(0, length))) {
      append_utf8(wide->data(), static_cast<int>(wide->size()), out);
    } else {
      out.append(k_replacement);
    }
    bytes.remove_prefix(length);
  }
}

std::optional<std::string> sjis_name_to_utf8(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::optional<std::wstring> wide = wide_of(k_shift_jis, name);
  if (!wide) return std::nullopt;
  std::string out;
  append_utf8(wide->data(), static_cast<int>(wide->size()), out);
  return out;
}

std::optional<std::string> utf8_to_sjis(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::optional<std::wstring> wide = wide_of(CP_UTF8, text);
  if (!wide) return std::nullopt;
  if (wide->empty()) return std::string();
  const int count = static_cast<int>(wide->size());
  BOOL defaulted = FALSE;
  const int size = ::WideCharToMultiByte(k_shift_jis, WC_NO_BEST_FIT_CHARS, wide->data(), count,
                                         nullptr, 0, nullptr, &defaulted);
  if (size <= 0 || defaulted) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(k_shift_jis, WC_NO_BEST_FIT_CHARS, wide->data(), count, out.data(), size,
                        nullptr, nullptr);
  return out;
}

// A Windows console shows text through its own code page; only a locale
// named in the environment (as a POSIX layer on Windows sets it) asks for
// UTF-8.
bool locale_is_utf8() {
  const auto value = [](const char* variable) -> std::optional<std::string_view> {
    const char* text = std::getenv(variable);
    return text ? std::optional<std::string_view>(text) : std::nullopt;
  };
  return locale_names_utf8(value("LC_ALL"), value("LC_CTYPE"), value("LANG"));
}

}  // namespace console_text
