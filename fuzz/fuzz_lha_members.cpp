// Feeds arbitrary bytes to lha as the contents of an archive: every member
// the walk finds is located, decompressed by the shared decoder and, as
// for a Macintosh member, its first 128 bytes looked at as a MacBinary
// header. Any crash or sanitizer report is a fault; so is a decoder that
// hands out more than the member's length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "lha/macbinary.h"
#include "lha/member_data.h"
#include "lha/member_decoder.h"
#include "lzh/lzh_members.h"
#include "names/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bounded work per input: a small packed stream may claim gigabytes.
  constexpr std::uint64_t k_max_output = 1 << 20;
  lzh::SpanArchiveBytes bytes(std::span<const unsigned char>(data, size));
  lzh::LzhMemberWalk walk(bytes);
  lzh::LzhMember member;
  std::vector<unsigned char> out(64 * 1024);
  for (int members = 0; members < 64 && walk.next(member) == lzh::LzhStep::member; ++members) {
    const auto located = lha::read_member_data(bytes, member);
    if (!located) continue;
    auto decoder = lha::MemberDecoder::open(bytes, member.method, located->offset, located->size,
                                            located->length);
    if (!decoder) continue;
    std::uint64_t total = 0;
    for (std::size_t got;
         total < k_max_output && (got = decoder->read(out.data(), out.size())) > 0;) {
      if (total == 0 && got >= lha::k_macbinary_header_size) {
        (void)lha::macbinary_file_length(
            std::span<const unsigned char, lha::k_macbinary_header_size>(
                out.data(), lha::k_macbinary_header_size),
            names::base_name(member.name), located->length, located->mtime);
      }
      total += got;
    }
    if (total > located->length) std::abort();
    (void)decoder->verified(located->crc);
  }
  return 0;
}
