#pragma once
// The one random generator that the tests and benchmarks write their
// inputs with: a small xorshift generator (shifts 13, 7, 17 over 64 bits),
// fast enough for inputs of many megabytes, whose sequence its seed fixes
// on every host and build.

#include <cstddef>
#include <cstdint>
#include <string>

namespace test_support {

class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}

  std::uint64_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
  }
  // A number below `n` (not 0).
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // A byte, from the well-mixed upper half of the state.
  unsigned char byte() { return static_cast<unsigned char>(next() >> 32); }

 private:
  std::uint64_t m_state;
};

// `size` bytes of noise from `seed`.
inline std::string random_bytes(std::size_t size, std::uint64_t seed) {
  Random random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random.byte());
  return bytes;
}

}  // namespace test_support
