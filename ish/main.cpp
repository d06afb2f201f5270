// ish: restores the files carried in ISH text, and writes ISH text.
#include <string>
#include <vector>

#include "ish/host.h"
#include "ish/ish_main.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto host = ish::make_system_host();
  return ish::run_ish(args, *host);
}
