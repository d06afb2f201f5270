#include "platform/path_rules.h"

namespace platform {

// Split at ";", joined with "\", absolute directories only: a drive letter
// list entry such as "C:\bin" holds a ":", and Windows itself would look in
// the current directory first, which the run never does. The programs
// installed with vexlo (ish.exe) sit beside vexlo.exe.
PathRules host_path_rules() {
  PathRules rules;
  rules.list_separator = ';';
  rules.directory_separator = '\\';
  rules.directory_ends = "\\/";
  rules.drive_paths = true;
  rules.own_programs_beside = true;
  return rules;
}

}  // namespace platform
