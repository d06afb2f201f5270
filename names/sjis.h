#pragma once
// Shift-JIS character handling. A byte 0x81-0x9F or 0xE0-0xFC begins a
// two-byte character whose second byte may have any value (0x5C, the
// backslash, among them); such a pair is always handled as one unit.
// A first byte with nothing after it is an incomplete character: the text
// ends there.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace names {

inline constexpr bool is_lead_byte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Lower-cases the one-byte characters A-Z; two-byte characters and every
// other byte stay. Stops at an incomplete last character.
void lower_case_in_place(std::string& text);
std::string lower_cased(std::string_view text);

// Compares two texts as their lower_cased() copies compare (byte order),
// without making the copies: A-Z match a-z where they stand as one-byte
// characters, never as the second byte of a two-byte character. Negative,
// 0 or positive.
int compare_ignoring_case(std::string_view a, std::string_view b);
inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_ignoring_case(a, b) == 0;
}

// Orders texts as compare_ignoring_case does, for sets and maps of names
// that one host takes for the same file in any case.
struct IgnoringCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return compare_ignoring_case(a, b) < 0;
  }
};

// Position of the last one-byte character of `text` that is one of `chars`,
// scanning whole characters from the front, or none.
std::optional<std::size_t> find_last_of(std::string_view text, std::string_view chars);

// Splits a text into tokens separated by runs of one-byte delimiter
// characters, the delimiter set chosen anew for every call. Leading
// delimiters are skipped; a token runs up to the next delimiter, which is
// consumed. Once a token has run to the end of the text, no token follows.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : m_text(text) {}
  std::optional<std::string_view> next(std::string_view delimiters);

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
  bool m_done = false;
};

// Whether `c` is a control byte (below 0x20, or 0x7F): in a carried name
// shown on a terminal it could move the cursor, clear the screen, retitle
// the window or end the line early to forge one of its own.
inline bool is_control_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// `text` with every control byte as "?", as a terminal must be given a
// line that may hold a carried name.
std::string without_control_bytes(std::string_view text);

// strncmp-style comparison: equal when the first n bytes agree, or both
// texts end together before n.
bool equal_at_most(std::string_view a, std::string_view b, std::size_t n);

}  // namespace names
