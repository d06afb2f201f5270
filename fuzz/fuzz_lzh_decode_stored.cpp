// The shared LZH decoder's stored methods on arbitrary packed data
// (see lzh_decode_fuzz.h for the input's layout).

#include "fuzz/lzh_decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_lzh::decode_one({"-lh0-", "-lz4-", "-pm0-"}, data, size);
}
