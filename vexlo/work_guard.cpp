#include "vexlo/work_guard.h"

#include <algorithm>
#include <new>

#include "names/paths.h"

namespace vexlo {

std::set<std::string> changed_files(const platform::DirectoryListing& before,
                                    const platform::DirectoryListing& after) {
  std::set<std::string> changed;
  for (const auto& [name, stamp] : after) {
    const auto was = before.find(name);
    if (was == before.end() || !(was->second == stamp)) changed.insert(name);
  }
  return changed;
}

WorkPlace work_place(const std::optional<std::string>& work_dir, std::string_view separators) {
  if (!work_dir) return {};
  const std::optional<std::size_t> separator = names::find_last_separator(*work_dir, separators);
  if (!separator) return {"", *work_dir};
  return {work_dir->substr(0, *separator + 1), work_dir->substr(*separator + 1)};
}

WorkGuard::WorkGuard(platform::WorkFiles& files, const std::optional<std::string>& work_dir,
                     const std::vector<std::string>& protected_paths)
    : m_files(files),
      m_work_dir(work_dir),
      m_place(work_place(work_dir, files.directory_separators())) {
  for (const std::string& path : protected_paths) {
    if (auto identity = m_files.identity(path)) m_protected.push_back(*identity);
  }
}

bool WorkGuard::take_snapshot() {
  m_restored.clear();
  try {
    m_snapshot = listing();
  } catch (const std::bad_alloc&) {
    m_failed = true;
  }
  return !m_failed;
}

bool WorkGuard::note_restored() {
  try {
    if (!m_failed) m_restored.merge(entry_names(changed_files(m_snapshot, listing())));
  } catch (const std::bad_alloc&) {
    m_failed = true;
  }
  return !m_failed;
}

bool WorkGuard::restored(std::string_view name) const {
  return !m_failed && names::names_a_file(name) &&
         m_restored.find(names::base_name(name)) != m_restored.end();
}

platform::DirectoryListing WorkGuard::listing() {
  return m_files.list_regular_files(m_place.directory);
}

std::vector<std::string> WorkGuard::not_written(const FileList& names,
                                                const platform::DirectoryListing& before,
                                                const platform::DirectoryListing& after) const {
  const auto changed = entry_names(changed_files(before, after));
  std::vector<std::string> missing;
  for (const FileEntry& entry : names) {
    if (names::names_a_file(entry.name) &&
        changed.find(names::base_name(entry.name)) == changed.end()) {
      missing.push_back(entry.name);
    }
  }
  return missing;
}

bool WorkGuard::is_protected(const std::string& path) {
  const auto identity = m_files.identity(path);
  return identity &&
         std::find(m_protected.begin(), m_protected.end(), *identity) != m_protected.end();
}

std::optional<std::string> WorkGuard::first_on_protected(const FileList& names) {
  // Most work directories hold none of the protected files: one reading of
  // the directory then answers for every plain name, in place of a look at
  // each file a log names (ten thousand of them, in a long log).
  const bool look_at_each = m_files.may_name_any(m_place.directory, m_protected);
  for (const FileEntry& entry : names) {
    if (!names::names_a_file(entry.name)) continue;
    if (!look_at_each && !names::find_last_separator(entry.name, m_files.directory_separators()))
      continue;
    if (is_protected(names::join_work_path(entry.name, m_work_dir.value_or(std::string())))) {
      return entry.name;
    }
  }
  return std::nullopt;
}

std::set<std::string, std::less<>> WorkGuard::entry_names(
    const std::set<std::string>& changed) const {
  std::set<std::string, std::less<>> names;
  for (const std::string& name : changed) {
    if (name.starts_with(m_place.name_prefix))
      names.insert(name.substr(m_place.name_prefix.size()));
  }
  return names;
}

}  // namespace vexlo
