#include "vexlo/pause_timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "vexlo/testing/fake_console.h"

namespace vexlo {
namespace {

// A clock whose readings follow a script of runs (a value given `times`
// readings in a row). Past the end of the script it keeps answering one
// value far from every scripted one, so no loop can wait on it forever.
class ScriptedClock final : public platform::Clock {
 public:
  struct Run {
    std::int64_t value;
    std::uint64_t times;
  };
  static constexpr std::int64_t k_past_script = 1'000'000;

  explicit ScriptedClock(std::vector<Run> script) : m_script(std::move(script)) {}

  std::int64_t now() override {
    ++m_readings;
    while (m_run < m_script.size() && m_used == m_script[m_run].times) {
      ++m_run;
      m_used = 0;
    }
    if (m_run == m_script.size()) return k_past_script;
    ++m_used;
    return m_script[m_run].value;
  }

  std::uint64_t readings() const { return m_readings; }
  // Readings left in the script.
  bool script_used_up() const {
    for (std::size_t run = m_run; run < m_script.size(); ++run) {
      if ((run == m_run ? m_script[run].times - m_used : m_script[run].times) != 0) return false;
    }
    return true;
  }

 private:
  std::vector<Run> m_script;
  std::size_t m_run = 0;
  std::uint64_t m_used = 0;
  std::uint64_t m_readings = 0;
};

// A calibration script that counts `count` readings: the start reading,
// some readings of the same second, the first of the next second (not
// counted), then `count` - 1 more of that second and the first of the one
// after (counted).
std::vector<ScriptedClock::Run> one_second_of(std::uint64_t count) {
  return {{500, 1}, {500, 7}, {501, 1}, {501, count - 1}, {502, 1}};
}

TEST(PauseTimer, StartsWithACountOfOne) {
  ScriptedClock clock({});
  EXPECT_EQ(PauseTimer(clock).pause_calibration(), 1u);
}

TEST(PauseTimer, CalibrationCountsTheReadingsOfOneWholeSecond) {
  struct Case {
    std::string name;
    std::vector<ScriptedClock::Run> script;
    std::uint32_t count;
    std::uint64_t readings;  // made by the calibration
  };
  const std::vector<Case> cases = {
      {"a thousand readings", one_second_of(1000), 1000, 1 + 7 + 1 + 999 + 1},
      {"one reading: the second changes at once", one_second_of(1), 1, 1 + 7 + 1 + 1},
      {"the first change comes at the second reading", {{40, 1}, {41, 3}, {42, 1}}, 3, 5},
      {"jump of two seconds", {{500, 1}, {500, 4}, {502, 1}}, 0, 6},
      {"clock set back", {{500, 1}, {499, 1}}, 0, 2},
      {"clock fails after the start reading", {{500, 1}, {500, 2}, {-1, 1}}, 0, 4},
      {"from -2 the next second is -1", {{-2, 1}, {-1, 2}, {0, 1}}, 2, 4},
      {"at the largest clock value", {{INT64_MAX - 1, 1}, {INT64_MAX, 2}, {INT64_MIN, 1}}, 2, 4},
      {"no next second after the largest value", {{INT64_MAX, 1}, {INT64_MIN, 1}}, 0, 2},
  };
  for (const Case& c : cases) {
    ScriptedClock clock(c.script);
    PauseTimer timer(clock);
    EXPECT_EQ(timer.timed_pause(0), 0) << c.name;
    EXPECT_EQ(timer.pause_calibration(), c.count) << c.name;
    EXPECT_EQ(clock.readings(), c.readings) << c.name;
    EXPECT_TRUE(clock.script_used_up()) << c.name;
  }
}

TEST(PauseTimer, PauseReadsTheClockCountTimesHundredthsOver100) {
  struct Case {
    std::uint32_t count;
    std::uint16_t n;
    std::uint64_t readings;
  };
  const std::vector<Case> cases = {
      {1000, 100, 1000},  // one second
      {1000, 1, 10},
      {1000, 250, 2500},
      {99, 1, 0},  // target below one reading: no pause at all
      {99, 2, 1},
      {199, 1, 1},  // truncated, not rounded
      // 70000 x 65535 = 4587450000 needs more than 32 bits; cut to 32 bits
      // it would give 2924827 readings.
      {70000, 65535, 45874500},
  };
  for (const Case& c : cases) {
    ScriptedClock clock(one_second_of(c.count));
    PauseTimer timer(clock);
    ASSERT_EQ(timer.timed_pause(0), 0);
    ASSERT_EQ(timer.pause_calibration(), c.count);
    const std::uint64_t before = clock.readings();
    EXPECT_EQ(timer.timed_pause(c.n), 0) << c.count << " x " << c.n;
    EXPECT_EQ(clock.readings() - before, c.readings) << c.count << " x " << c.n;
  }
}

TEST(PauseTimer, WithoutCalibrationAPauseIsHundredthsOver100Readings) {
  const std::vector<std::pair<std::uint16_t, std::uint64_t>> cases = {
      {1, 0}, {99, 0}, {100, 1}, {250, 2}, {65535, 655}};
  for (const auto& [n, readings] : cases) {
    ScriptedClock clock({});
    PauseTimer timer(clock);
    EXPECT_EQ(timer.timed_pause(n), 0) << n;
    EXPECT_EQ(clock.readings(), readings) << n;
  }
}

TEST(PauseTimer, AfterACountOfZeroEveryPauseIsEmpty) {
  ScriptedClock clock({{500, 1}, {500, 4}, {502, 1}});
  PauseTimer timer(clock);
  ASSERT_EQ(timer.timed_pause(0), 0);
  ASSERT_EQ(timer.pause_calibration(), 0u);
  const std::uint64_t before = clock.readings();
  for (const std::uint16_t n : {1, 100, 65535}) EXPECT_EQ(timer.timed_pause(n), 0) << n;
  EXPECT_EQ(clock.readings(), before);
}

TEST(PauseTimer, FailedFirstReadingKeepsTheCount) {
  std::vector<ScriptedClock::Run> script = one_second_of(300);
  script.push_back({-1, 1});
  ScriptedClock clock(script);
  PauseTimer timer(clock);
  ASSERT_EQ(timer.timed_pause(0), 0);
  ASSERT_EQ(timer.pause_calibration(), 300u);

  const std::uint64_t before = clock.readings();
  EXPECT_EQ(timer.timed_pause(0), 1);
  EXPECT_EQ(clock.readings() - before, 1u);  // only the failed reading
  EXPECT_EQ(timer.pause_calibration(), 300u);

  const std::uint64_t before_pause = clock.readings();
  timer.timed_pause(100);
  EXPECT_EQ(clock.readings() - before_pause, 300u);
}

TEST(PauseTimer, FailedFirstReadingBeforeAnyCalibrationKeepsOne) {
  ScriptedClock clock({{-1, 1}});
  PauseTimer timer(clock);
  EXPECT_EQ(timer.timed_pause(0), 1);
  EXPECT_EQ(timer.pause_calibration(), 1u);
  EXPECT_EQ(clock.readings(), 1u);
}

TEST(PauseTimer, ALaterCalibrationReplacesTheCount) {
  std::vector<ScriptedClock::Run> script = one_second_of(300);
  for (const auto& run : one_second_of(20)) script.push_back(run);
  ScriptedClock clock(script);
  PauseTimer timer(clock);
  ASSERT_EQ(timer.timed_pause(0), 0);
  ASSERT_EQ(timer.pause_calibration(), 300u);
  ASSERT_EQ(timer.timed_pause(0), 0);
  EXPECT_EQ(timer.pause_calibration(), 20u);
}

TEST(PauseTimer, ACtrlCTypedDuringAPauseEndsItAtTheNextLook) {
  struct Case {
    std::string name;
    std::deque<unsigned char> keys;
    std::uint64_t readings;                // made by the pause of 65535
    std::deque<unsigned char> keys_after;  // what the key polls then find
  };
  const std::uint64_t whole = std::uint64_t{10000} * 65535 / 100;
  const std::vector<Case> cases = {
      {"no key", {}, whole, {}},
      {"other keys stay queued", {'x', 'y'}, whole, {'x', 'y'}},
      {"Ctrl-C ends the pause and comes first", {'x', 3, 'y'}, k_readings_per_look, {3, 'x', 'y'}},
  };
  for (const Case& c : cases) {
    ScriptedClock clock(one_second_of(10000));
    testing::FakeConsole keys;
    PauseTimer timer(clock, &keys);
    ASSERT_EQ(timer.timed_pause(0), 0);
    ASSERT_EQ(timer.pause_calibration(), 10000u);
    keys.keys = c.keys;
    const std::uint64_t before = clock.readings();
    EXPECT_EQ(timer.timed_pause(65535), 0) << c.name;
    EXPECT_EQ(clock.readings() - before, c.readings) << c.name;
    EXPECT_EQ(keys.keys, c.keys_after) << c.name;
  }
}

// Ctrl-C typed after the pause has run a while: the pause ends at the look
// that finds it.
TEST(PauseTimer, APauseEndsAtTheLookThatFindsTheCtrlC) {
  class TypedAtLook final : public platform::Console {
   public:
    void write(std::string_view) override {}
    void flush() override {}
    void report(std::string_view) override {}
    void enter_key_mode() override {}
    std::optional<unsigned char> poll_key() override { return std::nullopt; }
    bool interrupt_typed() override { return ++looks >= 3; }
    void wait_key() override {}
    void before_child() override {}
    void after_child() override {}
    [[noreturn]] void exit(int) override { std::abort(); }
    int looks = 0;
  };
  ScriptedClock clock(one_second_of(1000));
  TypedAtLook keys;
  PauseTimer timer(clock, &keys);
  ASSERT_EQ(timer.timed_pause(0), 0);
  keys.looks = 0;
  const std::uint64_t before = clock.readings();
  timer.timed_pause(65535);
  EXPECT_EQ(clock.readings() - before, 3 * k_readings_per_look);
  EXPECT_EQ(keys.looks, 3);
}

// The calibration looks at the keyboard as often per reading as the pause
// does, so both loops cost the same per reading; a Ctrl-C found there does
// not cut the count short (it waits for the first key poll).
TEST(PauseTimer, TheCalibrationLooksAtTheKeyboardLikeThePause) {
  const std::uint32_t count = 10 * k_readings_per_look;
  for (const bool ctrl_c : {false, true}) {
    ScriptedClock clock(one_second_of(count));
    testing::FakeConsole keys;
    if (ctrl_c) keys.keys = {3};
    PauseTimer timer(clock, &keys);
    ASSERT_EQ(timer.timed_pause(0), 0);
    EXPECT_EQ(timer.pause_calibration(), count) << ctrl_c;
    EXPECT_EQ(keys.interrupt_checks, 10) << ctrl_c;
    if (ctrl_c) continue;
    keys.interrupt_checks = 0;
    timer.timed_pause(100);  // the same number of readings as one second of counting
    EXPECT_EQ(keys.interrupt_checks, 10);
  }
}

TEST(SystemClock, ReadsTheCalendarInSeconds) {
  platform::SystemClock clock;
  const std::int64_t first = clock.now();
  ASSERT_NE(first, -1);
  EXPECT_GT(first, 1'000'000'000);  // after 2001: whole seconds, not milliseconds
  EXPECT_GE(clock.now(), first);
}

}  // namespace
}  // namespace vexlo
