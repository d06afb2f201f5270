#include "tests/support/environment.h"

#include <cstdlib>

namespace test_support {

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
