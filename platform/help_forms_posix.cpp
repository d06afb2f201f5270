#include "platform/help_forms.h"

namespace platform {

HelpForms host_help_forms() { return k_posix_help_forms; }

}  // namespace platform
