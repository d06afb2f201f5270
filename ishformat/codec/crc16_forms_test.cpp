#include "ishformat/codec/crc16_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ishformat/codec/crc16.h"

namespace ish {
namespace {

// The carry-less form is held against the table form. Every input gets a
// buffer of exactly its size, so that a read past either end shows under
// the address sanitizer.
class Crc16Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!crc16_clmul_usable()) GTEST_SKIP() << "no carry-less multiplication on this processor";
  }

  static void expect_same(std::uint16_t reg, const std::vector<unsigned char>& data,
                          const char* what) {
    ASSERT_EQ(crc16_update_clmul(reg, data), crc16_update_table(reg, data))
        << what << ", length " << data.size() << ", register " << reg;
  }

  std::mt19937 m_random{20261221};

  std::vector<unsigned char> random_data(std::size_t size) {
    std::vector<unsigned char> data(size);
    for (auto& byte : data) byte = static_cast<unsigned char>(m_random());
    return data;
  }
};

TEST_F(Crc16Forms, EveryLengthWithRandomDataAndRegisters) {
  for (std::size_t length = 0; length <= 300; ++length) {
    for (int round = 0; round < 8; ++round) {
      const auto reg = static_cast<std::uint16_t>(round == 0   ? 0
                                                  : round == 1 ? 0xFFFF
                                                               : m_random());
      expect_same(reg, random_data(length), "random");
    }
  }
}

TEST_F(Crc16Forms, ResidueAfterTheStoredValue) {
  for (std::size_t length = 0; length <= 300; ++length) {
    auto data = random_data(length);
    const auto stored = static_cast<std::uint16_t>(crc16_update_clmul(k_crc16_init, data) ^ 0xFFFF);
    data.push_back(static_cast<unsigned char>(stored >> 8));
    data.push_back(static_cast<unsigned char>(stored & 0xFF));
    EXPECT_EQ(crc16_update_clmul(k_crc16_init, data), k_crc16_residue) << "length " << length;
  }
}

// One bit set in zeros, at every place: each place meets its own power of x,
// so a wrong folding constant or a byte out of place shows here.
TEST_F(Crc16Forms, EverySingleBitAndUniformBytes) {
  for (std::size_t length : {16, 17, 18, 31, 32, 33, 47, 48,  49,  61,  63,  64,  65, 66,
                             69, 71, 80, 81, 95, 96, 97, 143, 144, 145, 160, 161, 300}) {
    for (std::size_t bit = 0; bit < length * 8; ++bit) {
      std::vector<unsigned char> data(length, 0);
      data[bit / 8] = static_cast<unsigned char>(0x80 >> (bit % 8));
      expect_same(0, data, "one bit");
      expect_same(0x8000 >> (bit % 16), data, "one bit, one register bit");
    }
    for (const unsigned char fill : {0x00, 0xFF, 0x80, 0x01}) {
      for (const std::uint16_t reg : {0x0000, 0xFFFF, 0x0001, 0x8000, 0x00FF, 0xFF00})
        expect_same(reg, std::vector<unsigned char>(length, fill), "uniform");
    }
  }
}

TEST_F(Crc16Forms, LongInputsWholeAndInParts) {
  for (const std::size_t length : {4096, 4097, 100000, 1000003}) {
    const auto data = random_data(length);
    expect_same(k_crc16_init, data, "long");
    // Parts of every length class, fed one after another, as a file's pieces are.
    std::uint16_t reg = k_crc16_init;
    std::size_t at = 0;
    for (std::size_t part = 1; at < length; ++part) {
      const std::size_t size = std::min(part * 7 % 200, length - at);
      reg = crc16_update_clmul(reg, std::span<const unsigned char>(data).subspan(at, size));
      at += size;
    }
    EXPECT_EQ(reg, crc16_update_table(k_crc16_init, data)) << "in parts, length " << length;
  }
}

}  // namespace
}  // namespace ish
