#pragma once
// The stored methods -lh0-, -lz4- and -pm0-: the packed bytes are the
// member's bytes.

#include <memory>

#include "lzhdecode/lzh_decoder.h"

namespace lzhdecode {

std::unique_ptr<Decoder> make_stored_decoder(ByteSource& source, std::uint64_t length);

}  // namespace lzhdecode
