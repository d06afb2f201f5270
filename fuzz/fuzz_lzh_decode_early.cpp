// The shared LZH decoder's early methods -lh2- and -lh3- on arbitrary
// packed data (see lzh_decode_fuzz.h for the input's layout).

#include "fuzz/lzh_decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_lzh::decode_one({"-lh2-", "-lh3-"}, data, size);
}
