// The conversions of the host's text that need no converter of the host:
// where the characters of a piece end, what is UTF-8 already, the names of
// locales, and the standard streams' text over the host's converter.

#include "platform/sjis_utf8.h"

#include <memory>

namespace console_text {

namespace {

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

}  // namespace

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

// This thread's converter for whole pieces of text, opened once: every
// use ends with finish(), so none holds a byte back for the next.
SjisToUtf8& piece_converter() {
  thread_local SjisToUtf8 converter;
  return converter;
}

std::string sjis_to_utf8(std::string_view bytes) {
  SjisToUtf8& converter = piece_converter();
  std::string out;
  converter.convert(bytes, out);
  converter.finish(out);
  return out;
}

std::size_t utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char first = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

std::string host_text_to_utf8(std::string_view text) {
  std::string out;
  SjisToUtf8& converter = piece_converter();
  std::size_t at = 0;
  while (at < text.size()) {
    // ASCII and UTF-8 as they are.
    std::size_t kept = at;
    for (;;) {
      if (kept < text.size() && static_cast<unsigned char>(text[kept]) < 0x80) {
        ++kept;
      } else if (const std::size_t length = utf8_sequence_length(text.substr(kept))) {
        kept += length;
      } else {
        break;
      }
    }
    out.append(text.substr(at, kept - at));
    // Then the bytes that are no UTF-8, whole Shift-JIS characters at a
    // time, up to the next byte that begins UTF-8 or ASCII.
    std::size_t other = kept;
    while (other < text.size() && static_cast<unsigned char>(text[other]) >= 0x80 &&
           utf8_sequence_length(text.substr(other)) == 0) {
      const bool pair = other + 1 < text.size() &&
                        is_lead_byte(static_cast<unsigned char>(text[other])) &&
                        is_trail_byte(static_cast<unsigned char>(text[other + 1]));
      other += pair ? 2 : 1;
    }
    converter.convert(text.substr(kept, other - kept), out);
    converter.finish(out);
    at = other;
  }
  return out;
}

std::string shown_name(std::string_view name) {
  if (std::optional<std::string> converted = sjis_name_to_utf8(name)) return *converted;
  return host_text_to_utf8(name);
}

bool locale_names_utf8(std::optional<std::string_view> lc_all,
                       std::optional<std::string_view> lc_ctype,
                       std::optional<std::string_view> lang) {
  std::string_view name;
  for (const auto& value : {lc_all, lc_ctype, lang}) {
    if (value && !value->empty()) {
      name = *value;
      break;
    }
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset(name.substr(dot + 1, name.find('@', dot) - dot - 1));
  for (char& c : codeset) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return codeset == "utf-8" || codeset == "utf8";
}

StandardText::StandardText() {
  if (locale_is_utf8()) {
    m_to_utf8 = std::make_unique<SjisToUtf8>();
    if (!m_to_utf8->usable()) m_to_utf8.reset();  // then the bytes go out as they are
  }
}

std::string_view StandardText::text(std::string_view bytes, std::string& room) {
  if (!m_to_utf8) return bytes;
  room.clear();
  m_to_utf8->convert(bytes, room);
  return room;
}

std::string_view StandardText::host(std::string_view text, std::string& room) {
  if (!m_to_utf8) return text;
  room.clear();
  m_to_utf8->finish(room);  // a Shift-JIS text cut short before it
  room.append(host_text_to_utf8(text));
  return room;
}

std::string_view StandardText::finish(std::string& room) {
  room.clear();
  if (m_to_utf8) m_to_utf8->finish(room);
  return room;
}

std::string StandardText::error_line(std::string_view line) const {
  return m_to_utf8 ? host_text_to_utf8(line) : std::string(line);
}

std::string StandardText::name(std::string_view name) const {
  return m_to_utf8 ? shown_name(name) : std::string(name);
}

}  // namespace console_text
