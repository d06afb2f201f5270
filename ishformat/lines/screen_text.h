#pragma once
// What a terminal showed of one piece of a saved session (a line, or the
// part of a line between two carriage returns): control sequences are
// removed whole (CSI: ESC "[" with its parameters and final byte; OSC and
// the other string sequences up to BEL or ST; ESC followed by intermediate
// bytes and a final one; ESC followed by one character), a backspace moves
// back over the character before it so that what is written next takes its
// place (overstrike), and every other byte below 0x20 and 0x7F is dropped.
// Bytes from 0x80 up stay.
//
// Each character of the result remembers the offset in the raw text it came
// from, so that what is found in a cleaned piece can be told apart from the
// same thing found in another reading of the same bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ish::lines {

// A line as a terminal puts characters on it: at the cursor, overwriting
// what stood there. A line of a log's usual length is held without taking
// memory: every line that does not decode as it stands is read into one.
class ScreenLine {
 public:
  ScreenLine() = default;
  ScreenLine(const ScreenLine& other) { append(other); }
  ScreenLine& operator=(const ScreenLine& other) {
    if (this != &other) {
      clear();
      append(other);
    }
    return *this;
  }

  void clear() {
    m_size = 0;
    m_cursor = 0;
    m_floor = 0;
  }
  // Writes `c`, which came from raw offset `from`, at the cursor.
  void put(unsigned char c, std::size_t from) {
    if (m_cursor == m_size) {
      if (m_size == capacity()) grow();
      ++m_size;
    }
    text_data()[m_cursor] = static_cast<char>(c);
    from_data()[m_cursor] = from;
    ++m_cursor;
  }
  // Writes `c`, which a reading in another kanji code made of the bytes
  // from raw offset `from` on, at the cursor. What a conversion made stays:
  // no backspace after it moves back over it, so that nothing is put
  // together from bytes on both sides of it that no screen showed side by
  // side.
  void put_converted(unsigned char c, std::size_t from) {
    put(c, from);
    m_floor = m_cursor;
  }
  // A backspace: the cursor moves one character back, if it can.
  void back() {
    if (m_cursor > m_floor) --m_cursor;
  }
  // Puts the characters of `other` after all of this line's (the cursor
  // moves to its end first).
  void append(const ScreenLine& other);
  // Writes the `n` bytes at `p`, which came from raw offsets `from` on, at
  // the cursor (none of them a control byte).
  void put_run(const char* p, std::size_t n, std::size_t from);

  std::string_view text() const { return {text_data(), m_size}; }
  std::size_t size() const { return m_size; }
  // The raw offset that character `i` of text() came from.
  std::size_t from(std::size_t i) const { return from_data()[i]; }

 private:
  static constexpr std::size_t k_inline = 256;

  std::size_t capacity() const { return m_heap_text.empty() ? k_inline : m_heap_text.size(); }
  char* text_data() { return m_heap_text.empty() ? m_text : m_heap_text.data(); }
  const char* text_data() const { return m_heap_text.empty() ? m_text : m_heap_text.data(); }
  std::size_t* from_data() { return m_heap_from.empty() ? m_from : m_heap_from.data(); }
  const std::size_t* from_data() const { return m_heap_from.empty() ? m_from : m_heap_from.data(); }
  void grow();

  char m_text[k_inline];
  std::size_t m_from[k_inline];
  std::vector<char> m_heap_text;  // used once the line outgrows the inline room
  std::vector<std::size_t> m_heap_from;
  std::size_t m_size = 0;
  std::size_t m_cursor = 0;
  std::size_t m_floor = 0;  // a backspace moves the cursor no further back
};

inline constexpr unsigned char k_esc = 0x1B;

// What an escape sequence is to the kanji codes: most are nothing, a few
// switch the character set that the bytes after them are in.
enum class Designation : unsigned char { none, ascii, jis_x0208, jis_x0201_kana };

struct EscapeSequence {
  std::size_t length = 1;  // bytes, the ESC included; at least 1
  Designation designation = Designation::none;
};

// The control sequence that starts with the ESC at raw[at]. A sequence cut
// short by the end of `raw` reaches to that end; an ESC followed by a byte
// that starts no sequence is one byte long.
EscapeSequence escape_sequence_at(std::string_view raw, std::size_t at);

// The screen text of raw[begin, end), appended to `out` (which is not
// cleared); raw offsets are counted from the start of `raw`. A carriage
// return, should one be there, is dropped like the other control bytes.
void screen_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out);

// True when screen_text of raw[begin, end) could differ from merely dropping
// its control bytes: it holds an ESC or a backspace.
bool has_screen_controls(std::string_view raw, std::size_t begin, std::size_t end);

}  // namespace ish::lines
