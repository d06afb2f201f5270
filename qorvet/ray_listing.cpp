#include "qorvet/ray_listing.h"

#include <algorithm>
#include <new>
#include <optional>

#include "qorvet/command_records.h"
#include "qorvet/messages.h"
#include "qorvet/ray_layout.h"

namespace qorvet {

namespace {

// The bytes of the command block that are present in `file`, and whether
// that is all of it.
struct PresentBlock {
  std::span<const unsigned char> bytes;
  bool whole = false;
};

PresentBlock present_block(std::span<const unsigned char> file) {
  const std::optional<RayLayout> layout = read_ray_layout(file);
  if (!layout) return {};
  if (layout->block_offset > file.size()) return {};
  const std::span<const unsigned char> rest = file.subspan(layout->block_offset);
  if (layout->block_length > rest.size()) return {rest, false};
  return {rest.first(layout->block_length), true};
}

void list_into(std::span<const unsigned char> file, RayListing& listing) {
  const PresentBlock block = present_block(file);
  const BlockWalk walk = list_command_records(block.bytes, listing.text);
  if (!block.whole) {
    // A record that runs past the bytes present may well be whole in the
    // file as its header describes it; the short file is what to report.
    listing.outcome = RayOutcome::file_ends_early;
    listing.text += msg::k_file_ends_early;
    listing.text += msg::k_crlf;
  } else if (!walk.complete) {
    listing.outcome = RayOutcome::record_cut;
    listing.text += msg::k_record_cut;
    listing.text += std::to_string(walk.stop_offset);
    listing.text += msg::k_crlf;
  }
}

}  // namespace

RayListing list_ray_file(std::span<const unsigned char> file) {
  RayListing listing;
  try {
    list_into(file, listing);
  } catch (const std::bad_alloc&) {
    listing.text.clear();
    listing.outcome = RayOutcome::out_of_memory;
  }
  return listing;
}

}  // namespace qorvet
