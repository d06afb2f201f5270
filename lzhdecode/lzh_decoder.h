#pragma once
// An LZH member's packed data decompressed, for every method of the field
// that this library knows:
//
//   stored          -lh0- -lz4- -pm0-
//   LZSS, adaptive Huffman codes, 4 KB window        -lh1-
//   LZSS, two adaptive Huffman codes, 8 KB window    -lh2-
//   LZSS, static Huffman codes per block, 8 KB        -lh3-
//   LZSS, static Huffman codes per block, window of
//     4 KB -lh4-, 8 KB -lh5-, 32 KB -lh6-, 64 KB -lh7-, 512 KB -lhx-
//   LZSS with plain codes, LArc's: 2 KB -lzs-, 4 KB -lz5-
//   LHARK's -lh7- (told by the header: level 1, OS id 0x20), blocks of
//     static Huffman codes like -lh7- with longer copies, 64 KB
//   LZSS with literals as places in a recency list, PMarc's: -pm1- with
//     fixed codes, 16 KB window; -pm2- with codes sent in the stream, 8 KB
//
// The decoder pulls the packed bytes from a ByteSource as it needs them and
// hands out the decompressed bytes in pieces of any size; it keeps only the
// method's window and a few buffers, whatever the member's size. It counts
// what it handed out and keeps its CRC-16, so that the caller can check the
// member against its header once, at the end.
//
// Hostile data is expected: every table, length and distance is checked,
// and a decoder that meets data it cannot decode, or that runs out of
// packed bytes, stops handing out bytes (damaged() tells). It never hands
// out more than the member's length.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "lzhdecode/byte_source.h"

namespace lzhdecode {

class Decoder {
 public:
  virtual ~Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Up to `size` decompressed bytes into `into`; 0 once all `length` bytes
  // were handed out, or when the packed data cannot be decoded any further.
  // Never throws.
  std::size_t read(unsigned char* into, std::size_t size);

  // Bytes handed out so far, and their CRC-16.
  std::uint64_t produced() const { return m_produced; }
  std::uint16_t crc() const { return m_crc; }
  // True once the packed data turned out undecodable or cut short.
  bool damaged() const { return m_damaged; }
  // True when all `length` bytes were handed out and their CRC is `crc`.
  bool verified(std::uint16_t crc) const { return m_produced == m_length && m_crc == crc; }

 protected:
  explicit Decoder(std::uint64_t length) : m_length(length) {}
  // Up to `size` bytes of the member into `into`, never more than what is
  // left of `length`; 0 with `damaged` set when the data cannot go on.
  virtual std::size_t produce(unsigned char* into, std::size_t size) = 0;
  std::uint64_t remaining() const { return m_length - m_produced; }
  void set_damaged() { m_damaged = true; }

 private:
  std::uint64_t m_length;
  std::uint64_t m_produced = 0;
  std::uint16_t m_crc = 0;
  bool m_damaged = false;
};

// Whether `method` (the five bytes such as "-lh5-") is one this library
// decodes.
bool is_known_method(std::string_view method);

// What a member's header says beyond its method where one method id
// stands for two formats.
struct MemberHeader {
  unsigned level = 0;       // byte 20
  unsigned char os_id = 0;  // the writer's OS id; 0 when the header has none
};

// Whether the member is LHARK's -lh7- rather than the standard one: the
// method -lh7- in a level-1 header with the OS id 0x20 (a space), which
// standard writers do not use. Nothing in the packed data tells the two
// apart.
bool is_lhark_lh7(std::string_view method, const MemberHeader& header);

// A decoder for `method` (of a member with `header`) over the packed bytes
// of `source`, which are to decompress to `length` bytes; null when the
// method is unknown or memory runs out. `source` must outlive the decoder.
std::unique_ptr<Decoder> make_decoder(std::string_view method, ByteSource& source,
                                      std::uint64_t length, const MemberHeader& header = {});

}  // namespace lzhdecode
