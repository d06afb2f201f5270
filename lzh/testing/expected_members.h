#pragma once
// The file members that every sample archive of tests/data/lzh must yield,
// read from its expected-members.json: an object that maps each archive's
// path (relative to that folder) to the array of its member names in
// archive order. Names are latin-1 strings, one character per byte, so
// "\u00ff" stands for the byte 0xFF. Only the JSON that this file uses is
// understood: strings, arrays of strings, one object.

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lzh_samples {

using ExpectedMembers = std::map<std::string, std::vector<std::string>>;

namespace detail {

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : m_text(text) {}

  void skip_blanks() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' ||
                                     m_text[m_pos] == '\r' || m_text[m_pos] == '\t')) {
      ++m_pos;
    }
  }

  bool skip_blanks_then(char c) {
    skip_blanks();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }

  // A string whose \uXXXX escapes stand for single bytes (latin-1).
  std::optional<std::string> string() {
    if (!skip_blanks_then('"')) return std::nullopt;
    std::string out;
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (m_pos >= m_text.size()) return std::nullopt;
      const char e = m_text[m_pos++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (m_pos + 4 > m_text.size()) return std::nullopt;
          const unsigned long code = std::stoul(std::string(m_text.substr(m_pos, 4)), nullptr, 16);
          if (code > 0xFF) return std::nullopt;
          out += static_cast<char>(code);
          m_pos += 4;
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  bool at_end() {
    skip_blanks();
    return m_pos == m_text.size();
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

}  // namespace detail

// The table of `json`, or none when it is not of the expected shape.
inline std::optional<ExpectedMembers> parse_expected_members(std::string_view json) {
  detail::JsonReader in(json);
  ExpectedMembers table;
  if (!in.skip_blanks_then('{')) return std::nullopt;
  if (in.skip_blanks_then('}')) return in.at_end() ? std::optional(table) : std::nullopt;
  do {
    auto key = in.string();
    if (!key || !in.skip_blanks_then(':') || !in.skip_blanks_then('[')) return std::nullopt;
    std::vector<std::string> names;
    if (!in.skip_blanks_then(']')) {
      do {
        auto name = in.string();
        if (!name) return std::nullopt;
        names.push_back(std::move(*name));
      } while (in.skip_blanks_then(','));
      if (!in.skip_blanks_then(']')) return std::nullopt;
    }
    if (!table.emplace(std::move(*key), std::move(names)).second) return std::nullopt;
  } while (in.skip_blanks_then(','));
  if (!in.skip_blanks_then('}') || !in.at_end()) return std::nullopt;
  return table;
}

// The table of the json file at `path`, or none.
inline std::optional<ExpectedMembers> load_expected_members(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parse_expected_members(text.str());
}

}  // namespace lzh_samples
