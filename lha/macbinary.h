#pragma once
// Members written on the Macintosh (OS id 'm') may hold a MacBinary stream:
// a 128-byte header (name, file type, creator, dates, fork lengths) in
// front of the file's own bytes, padded after them to a multiple of 128.
// The member's length and CRC cover the whole stream; the file written is
// the data fork (or the resource fork when there is no data fork). A header
// is taken for MacBinary only when every field agrees with the member's own
// header, so that a member that merely carries such a file keeps it whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lha {

inline constexpr std::size_t k_macbinary_header_size = 128;

// The number of bytes after the 128-byte header that make the file, when
// `first` is a MacBinary header that belongs to the member `name` of
// `length` decompressed bytes and modification time `mtime`; none when it
// is ordinary file data.
std::optional<std::uint64_t> macbinary_file_length(
    std::span<const unsigned char, k_macbinary_header_size> first, std::string_view name,
    std::uint64_t length, std::uint32_t mtime);

}  // namespace lha
