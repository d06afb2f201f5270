#include <stdlib.h>
#include <time.h>

#include "tests/support/environment.h"

namespace test_support {

void reread_time_zone() { ::tzset(); }

void set_environment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace test_support
