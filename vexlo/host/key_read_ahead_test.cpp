#include "vexlo/host/key_read_ahead.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace platform {
namespace {

// Keys that are waiting at the keyboard, handed out one per read.
struct Typed {
  std::deque<unsigned char> keys;
  int reads = 0;
  std::optional<unsigned char> operator()() {
    ++reads;
    if (keys.empty()) return std::nullopt;
    const unsigned char key = keys.front();
    keys.pop_front();
    return key;
  }
};

std::string polled(KeyReadAhead& ahead, Typed& typed) {
  std::string keys;
  while (const auto key = ahead.poll([&] { return typed(); }))
    keys.push_back(static_cast<char>(*key));
  return keys;
}

// Read ahead during a pause: a Ctrl-C is the next key polled, before the
// keys typed ahead of it, which follow in order; reading stops at it.
TEST(KeyReadAhead, ACtrlCReadAheadIsPolledFirstTheOtherKeysInOrder) {
  Typed typed{{'a', 'b', 3, 'c'}};
  KeyReadAhead ahead;
  EXPECT_TRUE(ahead.interrupt_typed([&] { return typed(); }));
  EXPECT_EQ(typed.keys, std::deque<unsigned char>{'c'}) << "nothing read after the Ctrl-C";
  EXPECT_TRUE(ahead.interrupt_typed([&] { return typed(); })) << "still there, nothing read";
  EXPECT_EQ(typed.keys.size(), 1u);
  EXPECT_EQ(polled(ahead, typed),
            "\x03"
            "abc");
  EXPECT_FALSE(ahead.interrupt_typed([&] { return typed(); }));
}

TEST(KeyReadAhead, TheRoomIsFixedAndAWaitTakesTheOldestKey) {
  Typed typed;
  for (std::size_t i = 0; i < KeyReadAhead::k_room + 2; ++i) typed.keys.push_back('x');
  typed.keys.push_back(3);
  KeyReadAhead ahead;
  EXPECT_FALSE(ahead.interrupt_typed([&] { return typed(); })) << "the Ctrl-C is beyond the room";
  EXPECT_EQ(typed.keys.size(), 3u);
  EXPECT_TRUE(ahead.take_for_wait());
  EXPECT_EQ(polled(ahead, typed), std::string(KeyReadAhead::k_room + 1, 'x') + "\x03");
  EXPECT_FALSE(ahead.take_for_wait()) << "nothing read ahead: the wait reads the keyboard";
}

}  // namespace
}  // namespace platform
