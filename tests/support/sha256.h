#pragma once
// SHA-256 of a byte string, as lower-case hex: for tests that hold output
// against published hashes.

#include <span>
#include <string>

namespace test_support {

std::string sha256_hex(std::span<const unsigned char> bytes);

}  // namespace test_support
