#include "opener/platform/path_rules.h"

namespace vexlo {

// Split at ";", joined with "\", absolute directories only: a drive letter
// list entry such as "C:\bin" holds a ":", and Windows itself would look in
// the current directory first, which the run never does.
PathRules host_path_rules() {
  PathRules rules;
  rules.list_separator = ';';
  rules.directory_separator = '\\';
  rules.directory_ends = "\\/";
  rules.drive_paths = true;
  return rules;
}

}  // namespace vexlo
