#include <bit>
#include <cstdint>
#include <cstring>

#include "ish/codec/nonkana_forms.h"
#include "ish/codec/nonkana_parts.h"

namespace ish {

using namespace nonkana_detail;

namespace {

// Bytes that are each 0 or 1 as one bit per byte: eight at a time, each
// byte's bit moved by a multiply to its place in the top byte (every
// partial product lands on a bit of its own, so nothing carries).
std::uint64_t gather_flags(const unsigned char* flags) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 8; ++k)
    bits |= ((load_le64(flags + 8 * k) * 0x0102040810204080) >> 56) << (8 * k);
  return bits;
}

// The steps are independent once their starts are known: each start is
// taken from the mask with a count of trailing zeros, in ascending order
// (a step's trail digit is overwritten by the next step when it has none).
bool decode_from_starts(const unsigned char* c, const Starts& starts, NonKanaRecord& record) {
  unsigned char digits[k_padded] = {};
  std::uint32_t values = 0;
  for (std::uint64_t m = starts.lo; m != 0; m &= m - 1)
    values |= put_step(c, digits, static_cast<std::size_t>(std::countr_zero(m)));
  for (std::uint64_t m = starts.hi; m != 0; m &= m - 1)
    values |= put_step(c, digits, 64 + static_cast<std::size_t>(std::countr_zero(m)));
  return finish_line(c, digits, starts.end, values, record);
}

}  // namespace

bool decode_nonkana_masks(std::string_view line, NonKanaRecord& record) {
  if (line.size() < k_nonkana_line) return false;
  // Read in place: a step at byte 76 or before reads up to byte 78, and so
  // does the tail. The byte classes as flags first (a loop compilers turn
  // into vector compares), then gathered into bits.
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  unsigned char jis7[128] = {};
  unsigned char lead[128] = {};
  for (std::size_t i = 0; i < k_nonkana_line; ++i) {
    jis7[i] = is_jis7(c[i]);
    lead[i] = is_lead(c[i]);
  }
  const LineBits j{gather_flags(jis7), gather_flags(jis7 + 64)};
  const LineBits l{gather_flags(lead), gather_flags(lead + 64)};
  return decode_from_starts(c, find_starts(j, l), record);
}

}  // namespace ish
