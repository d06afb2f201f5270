#include "qorvet/command_records.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "qorvet/messages.h"

namespace qorvet {

namespace {

inline constexpr std::size_t k_fixed_record_length = 3;

void append_operand(unsigned char value, std::string& out) { out += std::to_string(value); }

void append_text(std::span<const unsigned char> text, std::string& out) {
  out.append(reinterpret_cast<const char*>(text.data()), text.size());
}

// The command name of a 3-byte form, or null when `code` is not one.
const char* fixed_form_name(unsigned char code) {
  switch (code) {
    case 'P':
      return "Parameter";
    case 'K':
      return "Keyboard";
    case 's':
      return "StopInkey";
    case 'S':
      return "SetKey";
    case 'I':
      return "Inkey";
    default:
      return nullptr;
  }
}

// "F:Name(first);", with the second operand for the two forms that have one.
void append_fixed_form(const char* name, unsigned char code, unsigned char first,
                       unsigned char second, std::string& out) {
  out += "F:";
  out += name;
  out += "(";
  append_operand(first, out);
  if (code == 'S') out += ",";
  if (code == 'I') out += ",Address";
  if (code == 'S' || code == 'I') append_operand(second, out);
  out += ");";
}

// Prints the record at the start of `rest` (which is not empty) and returns
// its length, or nullopt when it runs past the end of `rest`.
std::optional<std::size_t> append_record(std::span<const unsigned char> rest, std::string& out) {
  const unsigned char code = rest[0];
  if (const char* name = fixed_form_name(code)) {
    if (rest.size() < k_fixed_record_length) return std::nullopt;
    append_fixed_form(name, code, rest[1], rest[2], out);
    out += msg::k_crlf;
    return k_fixed_record_length;
  }
  // The text runs to the first NUL at or after the code byte.
  const std::size_t nul =
      static_cast<std::size_t>(std::find(rest.begin(), rest.end(), 0) - rest.begin());
  if (nul == rest.size()) return std::nullopt;
  if (code == 'C' || code == 'R') {
    out += code == 'C' ? "F:Command(" : "F:Ray(";
    append_text(rest.subspan(1, nul - 1), out);
    out += ");";
  } else {
    out += "I don't know this command ";
    append_text(rest.first(nul), out);
  }
  out += msg::k_crlf;
  return nul + 1;
}

}  // namespace

BlockWalk list_command_records(std::span<const unsigned char> block, std::string& out) {
  std::size_t offset = 0;
  while (offset < block.size()) {
    const std::optional<std::size_t> length = append_record(block.subspan(offset), out);
    if (!length) return BlockWalk{false, offset};
    offset += *length;
  }
  return BlockWalk{true, offset};
}

}  // namespace qorvet
