#pragma once
// Writes the ISH text of a file: the title line, for a volume the Part
// line, three copies of the "!"-coded header (in every mode), the blocks of
// data lines each followed by its vertical and diagonal check lines, and a
// progress line at every 50th line and at the end. Lines end in LF.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "ish/byte_sink.h"
#include "ish/file_names.h"
#include "ishformat/dos_time.h"

namespace ish {

struct EncodeSettings {
  Mode mode = Mode::jis7;
  std::string display_name;              // the name on the title and progress lines
  ShortName short_name;                  // the header's name fields
  unsigned char os = 0x30;               // UNIX
  HeaderStamp stamp;                     // its flag bits join the CRC bits of a volume
  std::string version_text = "Ver1.00";  // left off the title line when empty
};

// Writes the text of a single-volume file. `done_with`, when given, hears
// of every offset before which `data` will not be read again.
void encode_file(std::span<const unsigned char> data, const EncodeSettings& settings, ByteSink& out,
                 const std::function<void(std::size_t)>& done_with = {});

// Volume `volume` (1-based) of `data` cut into volumes of `volume_size`
// bytes (at least 1).
void encode_volume(std::span<const unsigned char> data, std::uint32_t volume_size,
                   std::uint32_t volume, const EncodeSettings& settings, ByteSink& out);

// The lines of the text of `size` bytes, as the title line announces them.
std::uint64_t announced_lines(Mode mode, std::uint64_t size, bool part_line);
// The lines actually written for `size` bytes.
std::uint64_t written_lines(Mode mode, std::uint64_t size, bool part_line);

// The largest volume size whose volumes stay within `max_lines` lines each
// (no more than the file needs); none when not even one byte fits.
std::optional<std::uint32_t> volume_size_for(Mode mode, std::uint64_t file_size,
                                             std::uint64_t max_lines);
std::uint32_t volumes_for(std::uint64_t file_size, std::uint32_t volume_size);

}  // namespace ish
