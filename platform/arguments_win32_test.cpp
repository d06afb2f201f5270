// The environment in the run's bytes on Windows: the wide values turned
// into Shift-JIS, '?' for a character without a Shift-JIS form.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/arguments.h"

namespace platform {
namespace {

// Sets a variable in wide characters for the test's length and removes it
// afterwards.
class WideVariable {
 public:
  WideVariable(const wchar_t* name, const std::wstring& value) : m_name(name) {
    ::SetEnvironmentVariableW(name, value.c_str());
  }
  ~WideVariable() { ::SetEnvironmentVariableW(m_name, nullptr); }
  WideVariable(const WideVariable&) = delete;
  WideVariable& operator=(const WideVariable&) = delete;

 private:
  const wchar_t* m_name;
};

TEST(EnvironmentValue, IsTheShiftJisFormOfTheWideValue) {
  struct Case {
    const char* what;
    std::wstring value;
    std::string bytes;
  };
  const Case cases[] = {
      {"Japanese", L"C:\\\u30ED\u30B0", "C:\\\x83\x8D\x83\x4F"},  // "ログ"
      {"longer than the first buffer", std::wstring(300, L'x') + L"\u8868",
       std::string(300, 'x') + "\x95\x5C"},  // "表", whose second byte is 0x5C
      {"no Shift-JIS form", L"caf\u00E9", "caf?"},
      {"empty", L"", ""},
  };
  for (const Case& c : cases) {
    const WideVariable variable(L"VEXLO_ENVIRONMENT_TEST", c.value);
    EXPECT_EQ(environment_value("VEXLO_ENVIRONMENT_TEST"), std::optional<std::string>(c.bytes))
        << c.what;
  }
  EXPECT_EQ(environment_value("VEXLO_ENVIRONMENT_TEST"), std::nullopt) << "not set";
}

}  // namespace
}  // namespace platform
