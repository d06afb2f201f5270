#pragma once
// The environment of the test process, the same on every host: variables
// set and removed, and a time zone of the test's choice.

#include <optional>
#include <string>

namespace test_support {

// Sets the environment variable `name` to `value` in this process (and so
// in the programs it starts), or removes it when there is no value.
void set_environment(const char* name, const std::optional<std::string>& value);

// Makes the C library read TZ again.
void reread_time_zone();

// Sets the variable `name` for a scope and puts back what it found.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// Runs a part of a test in a time zone of its choice: sets TZ, lets the C
// library read it again, and puts the zone it found back when it goes.
// Zones are written as "JST-9" or "CET-1CEST,M3.5.0,M10.5.0/3" (name,
// hours west of UTC, daylight name and its rules), which every host reads
// (the change dates of daylight time as far as the host's library knows
// them).
class InTimeZone {
 public:
  explicit InTimeZone(const char* zone);
  ~InTimeZone();
  InTimeZone(const InTimeZone&) = delete;
  InTimeZone& operator=(const InTimeZone&) = delete;

 private:
  std::optional<std::string> m_old;
};

}  // namespace test_support
