#include "qorvet/default_extension.h"

#include <gtest/gtest.h>

#include "tests/support/failing_allocator.h"

namespace qorvet {
namespace {

TEST(AddDefaultExtension, CompletesOnlyNamesWithoutAnExtension) {
  struct Case {
    const char* what;
    std::string name;
    std::string completed;
  } cases[] = {
      {"bare name", "demo", "demo.ray"},
      {"own extension kept", "demo.dat", "demo.dat"},
      {"ray extension kept", "demo.ray", "demo.ray"},
      {"one-byte extension", "demo.x", "demo.x"},
      {"last dot counts", "a.b.c", "a.b.c"},
      {"dot only in a dos directory", "..\\data\\demo", "..\\data\\demo"},
      {"dot only in a directory", "../data.d/demo", "../data.d/demo"},
      {"dot of the current directory", "./demo", "./demo"},
      {"final dot reused", "demo.", "demo.ray"},
      {"final dot after a dotted directory", "v1.2/demo.", "v1.2/demo.ray"},
      {"only a dot", ".", ".ray"},
      {"empty name", "", ".ray"},
      {"directory without dots", "data/demo", "data/demo.ray"},
      {"shift-jis name", "\x83\x66\x83\x82", "\x83\x66\x83\x82.ray"},
      {"shift-jis name with a final dot", "\x83\x66\x83\x82.", "\x83\x66\x83\x82.ray"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add_default_extension(c.name, "ray"), std::optional<std::string>(c.completed))
        << c.what;
  }
}

TEST(AddDefaultExtension, UsesTheExtensionItIsGiven) {
  EXPECT_EQ(add_default_extension("notes", "text"), std::optional<std::string>("notes.text"));
  EXPECT_EQ(add_default_extension("notes.", "text"), std::optional<std::string>("notes.text"));
}

TEST(AddDefaultExtension, ReportsMemoryExhaustion) {
  const std::string name(100, 'n');  // too long for the small-string buffer
  const std::string named = name + ".ray";
  std::optional<std::string> completed;
  std::optional<std::string> kept;
  {
    test_support::AllocationFailure fail(0);
    completed = add_default_extension(name, "ray");
    kept = add_default_extension(named, "ray");
  }
  EXPECT_FALSE(completed.has_value());
  EXPECT_FALSE(kept.has_value());
}

}  // namespace
}  // namespace qorvet
