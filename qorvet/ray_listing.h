#pragma once
// The listing of a ray file: from the file's bytes to the lines printed
// for it after the check line. No file and no console is involved, so the
// tests and the fuzz target call it directly.

#include <span>
#include <string>

namespace qorvet {

enum class RayOutcome {
  // Every record of the command block was listed.
  complete,
  // The file ends before the end of its command block (or inside its
  // header): the records that lie wholly in the bytes present are listed,
  // then "file ends before its command block does".
  file_ends_early,
  // The whole block is present but its last record runs past its end (a
  // 3-byte form cut short, or a text without its NUL): the records before
  // it are listed, then "command block ends inside the record at offset N"
  // with N the record's offset in the block.
  record_cut,
  // Memory for the listing ran out; `text` holds nothing useful.
  out_of_memory,
};

struct RayListing {
  std::string text;  // the lines to print, each ending CR LF
  RayOutcome outcome = RayOutcome::complete;
};

// Lists the command block of the ray file whose bytes (from offset 0, as
// far as they go) are `file`. Bytes after the command block are ignored.
// Reads nothing outside `file`; never throws.
RayListing list_ray_file(std::span<const unsigned char> file);

}  // namespace qorvet
