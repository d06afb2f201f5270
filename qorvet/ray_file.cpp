#include "qorvet/ray_file.h"

#include <new>

#include "qorvet/ray_layout.h"

namespace qorvet {

namespace {

// Fills `into` as far as the file goes; returns the count read.
std::size_t read_fully(RaySource& source, std::span<unsigned char> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::size_t got = source.read(into.subspan(done));
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

std::optional<std::vector<unsigned char>> read_ray_bytes(RaySource& source) {
  try {
    std::vector<unsigned char> bytes(k_sections_offset);
    bytes.resize(read_fully(source, bytes));
    const std::optional<RayLayout> layout = read_ray_layout(bytes);
    if (!layout) return bytes;
    static_assert(k_max_ray_extent <= 0xFFFFFFFFu);
    const std::size_t extent = layout->extent();  // at most k_max_ray_extent
    const std::size_t start = bytes.size();
    bytes.resize(extent);
    bytes.resize(start + read_fully(source, std::span(bytes).subspan(start)));
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace qorvet
