#include "tests/support/environment.h"

#include <cstdlib>

namespace test_support {

ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : m_name(name) {
  if (const char* old = std::getenv(name)) m_old = old;
  set_environment(name, value);
}

ScopedVariable::~ScopedVariable() { set_environment(m_name, m_old); }

InTimeZone::InTimeZone(const char* zone) {
  if (const char* old = std::getenv("TZ")) m_old = old;
  set_environment("TZ", zone);
  reread_time_zone();
}

InTimeZone::~InTimeZone() {
  set_environment("TZ", m_old);
  reread_time_zone();
}

}  // namespace test_support
