#include "vexlo/file_entry.h"

namespace vexlo {

bool is_success(std::int8_t result, std::uint16_t options) {
  if (result == 0) return true;
  return result > 0 && deletion_policy(options) == 3;
}

bool is_due_for_deletion(const FileEntry& entry) {
  if (!entry.result) return false;
  const unsigned policy = deletion_policy(entry.options);
  return (*entry.result == 0 && policy >= 2) || (*entry.result > 0 && policy == 3);
}

}  // namespace vexlo
