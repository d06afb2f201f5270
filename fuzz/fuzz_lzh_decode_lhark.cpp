// The shared LZH decoder's LHARK -lh7- (a level-1 header with the OS id
// 0x20) on arbitrary packed data (see lzh_decode_fuzz.h for the input's
// layout).

#include "fuzz/lzh_decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_lzh::decode_one({"-lh7-"}, data, size, {1, 0x20});
}
