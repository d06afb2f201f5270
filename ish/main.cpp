// ish: restores the files carried in ISH text, and writes ISH text.
#include <string>
#include <vector>

#include "ish/host.h"
#include "ish/ish_main.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = platform::program_arguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  const auto host = ish::make_system_host();
  return ish::run_ish(args, *host);
}
