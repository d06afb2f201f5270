#pragma once
// Test helpers of the ishformat and ish tests: the sample files under tests/data/ish and
// small conversions between text and bytes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ish::testing {

// The bytes of tests/data/ish/`name` (a failed test when missing).
std::string sample(const std::string& name);

inline std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

inline std::string text_of(std::span<const unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The text cut into its LF-ended lines (without the LF), and put back.
std::vector<std::string> split_lines(const std::string& text);
std::string join_lines(const std::vector<std::string>& lines);

// `lines` without the entries at the given 1-based line numbers.
std::vector<std::string> without_lines(std::vector<std::string> lines,
                                       std::vector<std::size_t> numbers);

// Reproducible pseudo-random bytes.
std::string random_bytes(std::size_t size, unsigned seed);

}  // namespace ish::testing
