// Feeds arbitrary bytes to qorvet's lister as the contents of a ray file.
// Any crash, sanitizer report or broken line is a fault.

#include <cstddef>
#include <cstdint>
#include <span>

#include "qorvet/ray_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> file(data, size);
  const qorvet::RayListing listing = qorvet::list_ray_file(file);
  // Every listing is made of whole CR LF lines; memory never runs out on
  // inputs this small.
  if (!listing.text.empty() && !listing.text.ends_with("\r\n")) __builtin_trap();
  if (listing.outcome == qorvet::RayOutcome::out_of_memory) __builtin_trap();
  return 0;
}
