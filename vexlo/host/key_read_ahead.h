#pragma once
// The keys that the host console reads ahead during a pause, on every
// host: a Ctrl-C among them is kept apart, because it is the key that the
// next poll must see; the others follow in the order typed. The room is
// fixed, so that reading ahead never allocates; once it is full, or once a
// Ctrl-C came, nothing more is read until the polls take keys.

#include <cstddef>
#include <optional>

#include "vexlo/host/console.h"

namespace platform {

class KeyReadAhead {
 public:
  static constexpr unsigned char k_ctrl_c = 3;
  static constexpr std::size_t k_room = 64;

  // The key a poll gets: a Ctrl-C read ahead, else the oldest key read
  // ahead, else what `read_waiting` gives (a key that is waiting, or none;
  // it never blocks).
  template <typename ReadWaiting>
  std::optional<unsigned char> poll(ReadWaiting&& read_waiting) {
    if (std::optional<unsigned char> key = take()) return key;
    return read_waiting();
  }

  // Reads the keys that are waiting (through `read_waiting`) into the room;
  // true when a Ctrl-C is among those read ahead.
  template <typename ReadWaiting>
  bool interrupt_typed(ReadWaiting&& read_waiting) {
    while (!m_ctrl_c && m_count < k_room) {
      const std::optional<unsigned char> key = read_waiting();
      if (!key) break;
      if (*key == k_ctrl_c) {
        m_ctrl_c = true;
      } else {
        m_keys[(m_first + m_count) % k_room] = *key;
        ++m_count;
      }
    }
    return m_ctrl_c;
  }

  // For a key wait: a key typed before the wait is the awaited key. Takes
  // it and answers true; false when no key was read ahead.
  bool take_for_wait() { return take().has_value(); }

 private:
  std::optional<unsigned char> take() {
    if (m_ctrl_c) {
      m_ctrl_c = false;
      return k_ctrl_c;
    }
    if (m_count == 0) return std::nullopt;
    const unsigned char key = m_keys[m_first];
    m_first = (m_first + 1) % k_room;
    --m_count;
    return key;
  }

  unsigned char m_keys[k_room] = {};
  std::size_t m_first = 0;
  std::size_t m_count = 0;
  bool m_ctrl_c = false;  // a Ctrl-C was read ahead
};

// A host console whose keys go through the read-ahead. The host says how
// a key that is waiting is read (never blocking) and how one is awaited;
// the polls, the look-ahead of a pause and a key wait that a key read
// ahead already answers are the same on every host.
class KeyReadAheadConsole : public Console {
 public:
  std::optional<unsigned char> poll_key() final {
    return m_ahead.poll([this] { return read_waiting_key(); });
  }
  bool interrupt_typed() final {
    return m_ahead.interrupt_typed([this] { return read_waiting_key(); });
  }
  void wait_key() final {
    flush();
    if (m_ahead.take_for_wait()) return;
    await_key();
  }

 protected:
  // A key that is waiting, or none; never blocks.
  virtual std::optional<unsigned char> read_waiting_key() = 0;
  // Waits for one key and discards it; returns at once at the end of input.
  virtual void await_key() = 0;

 private:
  KeyReadAhead m_ahead;
};

}  // namespace platform
