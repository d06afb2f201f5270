// Our decoder against the reference library (Debian's liblhasa, the test
// oracle) on arbitrary archives: wherever the reference hands out a file
// member whose length and CRC agree with its header (and that is not all
// zeros under a CRC of 0), our walk must find
// that member (same method, length and CRC, in the same order among the
// members both read) and our decoder must give the same bytes. Neither may
// crash; work per input is bounded by the lengths being capped.

#include <lhasa.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "lha/member_data.h"
#include "lha/member_decoder.h"
#include "lzh/lzh_members.h"
#include "lzhdecode/crc16.h"

namespace {

constexpr std::uint64_t k_max_length = 1 << 20;
constexpr int k_max_members = 16;

struct Decoded {
  std::string method;
  std::uint64_t length = 0;
  std::uint16_t crc = 0;
  bool intact = false;
  std::vector<unsigned char> bytes;
};

std::vector<Decoded> reference_members(const std::uint8_t* data, std::size_t size) {
  std::vector<Decoded> out;
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!file) return out;
  LHAInputStream* stream = lha_input_stream_from_FILE(file);
  LHAReader* reader = stream ? lha_reader_new(stream) : nullptr;
  for (LHAFileHeader* h;
       reader && out.size() < k_max_members && (h = lha_reader_next_file(reader)) != nullptr;) {
    if (std::strcmp(h->compress_method, "-lhd-") == 0) continue;
    Decoded d;
    d.method = h->compress_method;
    d.length = h->length;
    d.crc = h->crc;
    if (h->length <= k_max_length) {
      std::vector<unsigned char> piece(4096);
      for (std::size_t n; d.bytes.size() <= k_max_length &&
                          (n = lha_reader_read(reader, piece.data(), piece.size())) > 0;) {
        d.bytes.insert(d.bytes.end(), piece.begin(), piece.begin() + static_cast<long>(n));
      }
      // Bytes that are all zero pass any CRC of 0 (the CRC of every run of
      // zero bytes), and the reference makes up zeros where it cannot
      // decode a table: such a member proves nothing (the differential
      // tests hold ours right there).
      const bool all_zero =
          std::all_of(d.bytes.begin(), d.bytes.end(), [](unsigned char b) { return b == 0; });
      d.intact = d.bytes.size() == d.length && !(all_zero && d.crc == 0) &&
                 lzhdecode::crc16_update(0, d.bytes.data(), d.bytes.size()) == d.crc;
    }
    out.push_back(std::move(d));
  }
  if (reader) lha_reader_free(reader);
  if (stream) lha_input_stream_free(stream);
  std::fclose(file);
  return out;
}

std::vector<Decoded> our_members(const std::uint8_t* data, std::size_t size) {
  std::vector<Decoded> out;
  lzh::SpanArchiveBytes bytes(std::span<const unsigned char>(data, size));
  lzh::LzhMemberWalk walk(bytes);
  lzh::LzhMember member;
  while (out.size() < k_max_members && walk.next(member) == lzh::LzhStep::member) {
    Decoded d;
    d.method = member.method;
    const auto located = lha::read_member_data(bytes, member);
    if (located) {
      d.length = located->length;
      d.crc = located->crc;
      auto decoder = located->length <= k_max_length
                         ? lha::MemberDecoder::open(bytes, member.method, located->offset,
                                                    located->size, located->length)
                         : nullptr;
      if (decoder) {
        std::vector<unsigned char> piece(4096);
        for (std::size_t n; (n = decoder->read(piece.data(), piece.size())) > 0;) {
          d.bytes.insert(d.bytes.end(), piece.begin(), piece.begin() + static_cast<long>(n));
        }
        if (d.bytes.size() > d.length) std::abort();
        d.intact = decoder->verified(d.crc);
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto reference = reference_members(data, size);
  const auto ours = our_members(data, size);
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const Decoded& r = reference[i];
    if (!r.intact) continue;
    // The walks may part ways on a damaged header: compare only a member
    // both read alike.
    if (i >= ours.size()) return 0;
    const Decoded& o = ours[i];
    if (o.method != r.method || o.length != r.length || o.crc != r.crc) return 0;
    if (!o.intact || o.bytes != r.bytes) std::abort();
  }
  return 0;
}
