// The shared LZH decoder's PMarc methods on arbitrary packed data
// (see lzh_decode_fuzz.h for the input's layout).

#include "fuzz/lzh_decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_lzh::decode_one({"-pm1-", "-pm2-"}, data, size);
}
