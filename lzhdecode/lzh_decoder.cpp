#include "lzhdecode/lzh_decoder.h"

#include <algorithm>
#include <new>

#include "lzhdecode/adaptive_huffman_decoder.h"
#include "lzhdecode/crc16.h"
#include "lzhdecode/larc_decoder.h"
#include "lzhdecode/lh2_decoder.h"
#include "lzhdecode/lh3_decoder.h"
#include "lzhdecode/lhark_decoder.h"
#include "lzhdecode/pmarc_decoder.h"
#include "lzhdecode/static_huffman_decoder.h"
#include "lzhdecode/stored_decoder.h"

namespace lzhdecode {
namespace {

enum class Family {
  stored,
  adaptive_huffman,
  static_huffman,
  lzs,
  lz5,
  lh2,
  lh3,
  pm1,
  pm2,
};

struct MethodEntry {
  std::string_view id;
  Family family;
  unsigned dictionary_bits;  // static Huffman only
};

constexpr MethodEntry k_methods[] = {
    {"-lh0-", Family::stored, 0},
    {"-lz4-", Family::stored, 0},
    {"-pm0-", Family::stored, 0},
    {"-lh1-", Family::adaptive_huffman, 12},
    {"-lh4-", Family::static_huffman, 12},
    {"-lh5-", Family::static_huffman, 13},
    {"-lh6-", Family::static_huffman, 15},
    {"-lh7-", Family::static_huffman, 16},
    {"-lhx-", Family::static_huffman, 19},
    {"-lzs-", Family::lzs, 11},
    {"-lz5-", Family::lz5, 12},
    {"-lh2-", Family::lh2, 13},
    {"-lh3-", Family::lh3, 13},
    {"-pm1-", Family::pm1, 0},
    {"-pm2-", Family::pm2, 0},
};

const MethodEntry* find_method(std::string_view method) {
  for (const auto& entry : k_methods) {
    if (entry.id == method) return &entry;
  }
  return nullptr;
}

}  // namespace

std::size_t Decoder::read(unsigned char* into, std::size_t size) {
  if (m_damaged || m_produced == m_length) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining()));
  if (size == 0) return 0;
  const std::size_t n = produce(into, size);
  m_crc = crc16_update(m_crc, into, n);
  m_produced += n;
  return n;
}

bool is_known_method(std::string_view method) { return find_method(method) != nullptr; }

bool is_lhark_lh7(std::string_view method, const MemberHeader& header) {
  constexpr unsigned char k_lhark_os_id = 0x20;
  return method == "-lh7-" && header.level == 1 && header.os_id == k_lhark_os_id;
}

std::unique_ptr<Decoder> make_decoder(std::string_view method, ByteSource& source,
                                      std::uint64_t length, const MemberHeader& header) {
  const MethodEntry* entry = find_method(method);
  if (!entry) return nullptr;
  try {
    if (is_lhark_lh7(method, header)) return make_lhark_decoder(source, length);
    switch (entry->family) {
      case Family::stored:
        return make_stored_decoder(source, length);
      case Family::adaptive_huffman:
        return make_adaptive_huffman_decoder(source, length);
      case Family::static_huffman:
        return make_static_huffman_decoder(entry->dictionary_bits, source, length);
      case Family::lzs:
        return make_lzs_decoder(source, length);
      case Family::lz5:
        return make_lz5_decoder(source, length);
      case Family::lh2:
        return make_lh2_decoder(source, length);
      case Family::lh3:
        return make_lh3_decoder(source, length);
      case Family::pm1:
        return make_pm1_decoder(source, length);
      case Family::pm2:
        return make_pm2_decoder(source, length);
    }
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

}  // namespace lzhdecode
