#include "platform/help_forms.h"

namespace platform {

std::string with_forms(std::string_view text, const HelpForms& forms) {
  struct Mark {
    std::string_view mark;
    std::string_view value;
  };
  const std::string_view separator(&forms.separator, 1);
  const Mark marks[] = {{"{/}", separator},
                        {"{interrupt}", forms.interrupt},
                        {"{ending}", forms.ending},
                        {"{status}", forms.status}};
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    bool replaced = false;
    for (const Mark& m : marks) {
      if (text.substr(0, m.mark.size()) == m.mark) {
        result.append(m.value);
        text.remove_prefix(m.mark.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      result.push_back(text.front());
      text.remove_prefix(1);
    }
  }
  return result;
}

std::string manual_line(std::string_view program, const HelpForms& forms) {
  if (forms.manual_pages) return "See the manual page " + std::string(program) + "(1).\n";
  return "See README.TXT beside " + std::string(program) + ".exe.\n";
}

}  // namespace platform
