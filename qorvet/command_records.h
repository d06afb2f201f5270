#pragma once
// The command records of a ray file's command block, each printed as the
// F: command it stands for.
//
// Every record starts with a one-byte code, compared as an exact byte
// value ('p' is not 'P'):
//   'P' 'K' 's'  3 bytes, operand byte 1 (byte 2 is not interpreted)
//   'S' 'I'      3 bytes, operands byte 1 and byte 2
//   'C' 'R'      code, text, NUL
//   any other    code, text, NUL, where the printed text starts with the
//                code byte itself (a NUL code is a one-byte record with an
//                empty text)
// Operands print as unsigned decimals 0 to 255; texts print byte for byte.

#include <cstddef>
#include <span>
#include <string>

namespace qorvet {

struct BlockWalk {
  // True when every record lay wholly inside the block.
  bool complete = true;
  // Where the walk stopped: the block's size, or the offset of the first
  // record that runs past the end of the block (a 3-byte form with fewer
  // than 3 bytes left, or a text without its NUL).
  std::size_t stop_offset = 0;
};

// Appends one line (with CR LF) per record of `block` to `out`, in block
// order, up to the first record that does not fit. Never reads outside
// `block`. Lets std::bad_alloc from `out` through.
BlockWalk list_command_records(std::span<const unsigned char> block, std::string& out);

}  // namespace qorvet
