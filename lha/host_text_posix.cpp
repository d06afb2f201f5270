#include "lha/host_text.h"
#include "platform/sjis_utf8.h"

namespace platform {

std::string host_text(std::string_view text) {
  static const bool utf8 = console_text::locale_is_utf8();
  return utf8 ? console_text::host_text_to_utf8(text) : std::string(text);
}

}  // namespace platform
