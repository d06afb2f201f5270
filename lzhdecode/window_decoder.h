#pragma once
// What every LZSS method's decoder shares: the packed bits come through a
// BitReader, a batch of bytes at a time is decoded into the Window, and the
// bytes are handed out from there. A method supplies decode_batch().

#include <algorithm>
#include <cstdint>

#include "lzhdecode/bit_reader.h"
#include "lzhdecode/lzh_decoder.h"
#include "lzhdecode/window.h"

namespace lzhdecode {

class WindowDecoder : public Decoder {
 protected:
  // A window of `window` bytes (a power of two) for copies of at most
  // `max_match` bytes, every byte of it `fill` before the member starts.
  WindowDecoder(ByteSource& source, std::uint64_t length, std::uint32_t window, unsigned max_match,
                unsigned char fill = ' ')
      : Decoder(length), m_in(source), m_window(window, max_match, fill) {}

  std::size_t produce(unsigned char* into, std::size_t size) final {
    if (m_window.pending() == 0 && !decode_batch()) {
      set_damaged();
      if (m_window.pending() == 0) return 0;
    }
    return m_window.take(into, size);
  }

  // Decodes up to a batch of bytes into the window, up to batch_end() (a
  // copy may end a little past it, never past member_end()); false when
  // the packed data cannot be decoded any further.
  virtual bool decode_batch() = 0;

  // Where the batch that starts now ends, and where the member ends, as
  // window positions.
  std::uint64_t batch_end() const {
    return m_window.position() + std::min<std::uint64_t>(remaining(), m_window.batch());
  }
  std::uint64_t member_end() const { return m_window.position() + remaining(); }

  BitReader m_in;
  Window m_window;
};

}  // namespace lzhdecode
