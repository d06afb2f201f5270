// Writes the demonstration ray file that the installation keeps among its
// examples: one command record of each kind qorvet lists, a Japanese text
// among them, behind a few header sections, built by the same fixture as
// qorvet's tests.
//   make_demo_ray FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "qorvet/testing/ray_files.h"

int main(int argc, char** argv) {
  using namespace std::string_literals;
  if (argc != 2) {
    std::fputs("usage: make_demo_ray FILE\n", stderr);
    return 2;
  }
  const std::string block =
      "P\x03\x00"s            // F:Parameter(3);
      "K\x01\x00"s            // F:Keyboard(1);
      "S\x0A\xC8"s            // F:SetKey(10,200);
      "I\x01\x02"s            // F:Inkey(1,Address2);
      "C\x83\x66\x83\x82\0"s  // F:Command(デモ);
      "s\x05\x00"s            // F:StopInkey(5);
      "RNEXT.RAY\0"s;         // F:Ray(NEXT.RAY);
  const std::string file =
      qorvet::testing::build_ray(qorvet::testing::RayPlan{block, {4, 2, 0, 0, 0, 0, 1}});
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << file;
  return out.good() ? 0 : 1;
}
