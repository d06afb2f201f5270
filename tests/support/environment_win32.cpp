#include <stdlib.h>
#include <time.h>

#include "tests/support/environment.h"

namespace test_support {

void reread_time_zone() { ::_tzset(); }

// An empty value removes the variable.
void set_environment(const char* name, const std::optional<std::string>& value) {
  ::_putenv_s(name, value ? value->c_str() : "");
}

}  // namespace test_support
