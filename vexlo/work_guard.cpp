#include "vexlo/work_guard.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>

#include "names/paths.h"
#include "vexlo/work_path.h"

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

void NameSet::clear() {
  m_exact.clear();
  m_any_case.clear();
}

void NameSet::insert(const std::string& name) {
  if (m_exact.insert(name).second) m_any_case.insert(name);
}

NameMatch NameSet::find(std::string_view name, bool any_case) const {
  if (const auto exact = m_exact.find(name); exact != m_exact.end()) {
    return {NameFit::one, *exact};
  }
  if (!any_case) return {};
  const auto [first, last] = m_any_case.equal_range(name);
  if (first == last) return {};
  if (std::next(first) != last) return {NameFit::several, {}};
  return {NameFit::one, *first};
}

WorkGuard::WorkGuard(platform::WorkFiles& files, const std::optional<std::string>& work_dir,
                     const std::vector<std::string>& protected_paths,
                     const platform::FileNames& file_names)
    : m_files(files),
      m_work_dir(work_dir),
      m_file_names(file_names),
      m_place(work_place(work_dir, files.directory_separators())),
      m_any_case(files.names_fold_case()),
      m_protected_paths(protected_paths) {
  for (const std::string& path : protected_paths) {
    if (auto identity = m_files.identity(path)) m_protected.push_back(*identity);
  }
}

// A snapshot or a note that memory was too short for leaves the guard
// failed for the rest of the run: no file counts as restored in any later
// stage either. That outlives the stage, so it is caught here.
bool WorkGuard::take_snapshot() {
  m_restored.clear();
  m_plain_names_may_reach.reset();
  m_kept = {};
  try {
    m_snapshot = listing();
  } catch (const std::bad_alloc&) {
    m_failed = true;
  }
  return !m_failed;
}

bool WorkGuard::note_restored() {
  try {
    if (!m_failed) {
      const platform::DirectoryListing now = listing();
      for (const std::string& name : changed_files(m_snapshot, now)) {
        // A protected file is never one this run restored: no program is
        // started that would land a file on one, and another name of it
        // (a hard link made elsewhere) changes its stamp, not its contents.
        const platform::FileIdentity& identity = now.at(name).identity;
        if (std::find(m_protected.begin(), m_protected.end(), identity) != m_protected.end())
          continue;
        if (const auto entry_name = without_prefix(name))
          m_restored.insert(std::string(*entry_name));
      }
    }
  } catch (const std::bad_alloc&) {
    m_failed = true;
  }
  return !m_failed;
}

NameMatch WorkGuard::find_restored(std::string_view name, bool any_case) const {
  if (m_failed || !names::names_a_file(name)) return {};
  if (!m_file_names.converts())
    return m_restored.find(names::base_name(name), any_case || m_any_case);
  return m_restored.find(m_file_names.on_disk(names::base_name(name)), any_case || m_any_case);
}

bool WorkGuard::was_there(std::string_view name) const {
  if (m_failed || !names::names_a_file(name)) return false;
  const std::string file = m_place.name_prefix + m_file_names.on_disk(names::base_name(name));
  if (m_snapshot.count(file) > 0) return true;
  if (!m_any_case) return false;
  return std::any_of(m_snapshot.begin(), m_snapshot.end(), [&](const auto& listed) {
    return names::equal_ignoring_case(listed.first, file);
  });
}

platform::DirectoryListing WorkGuard::listing() {
  return m_files.list_regular_files(m_place.directory);
}

platform::DirectoryListing WorkGuard::files_named(const FileList& names) {
  platform::DirectoryListing files;
  for (const FileEntry& entry : names) {
    if (!names::names_a_file(entry.name)) continue;
    std::string name = m_place.name_prefix + m_file_names.on_disk(names::base_name(entry.name));
    if (files.count(name)) continue;
    if (const auto stamp = m_files.regular_file(m_place.directory, name))
      files.emplace(std::move(name), *stamp);
  }
  return files;
}

std::vector<std::string> WorkGuard::not_written(const FileList& names,
                                                const platform::DirectoryListing& before,
                                                const platform::DirectoryListing& after) const {
  NameSet changed;
  for (const std::string& name : changed_files(before, after)) {
    if (const auto entry_name = without_prefix(name)) changed.insert(std::string(*entry_name));
  }
  std::vector<std::string> missing;
  for (const FileEntry& entry : names) {
    if (names::names_a_file(entry.name) &&
        changed.find(m_file_names.on_disk(names::base_name(entry.name)), m_any_case).fit ==
            NameFit::none) {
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

std::vector<WorkGuard::ProtectedPlace> WorkGuard::protected_places() {
  std::vector<ProtectedPlace> places;
  for (const std::string& path : m_protected_paths) {
    WorkPlace place = work_place(path, m_files.directory_separators());
    if (place.name_prefix.empty()) continue;
    if (const auto directory = m_files.identity(place.directory.empty() ? "." : place.directory))
      places.push_back({*directory, std::move(place.name_prefix)});
  }
  return places;
}

bool WorkGuard::lands_on(std::string_view name, const platform::FileIdentity& here,
                         const std::vector<ProtectedPlace>& places) const {
  const std::string on_disk = m_place.name_prefix + m_file_names.on_disk(names::base_name(name));
  for (const ProtectedPlace& place : places) {
    if (!(place.directory == here)) continue;
    if (m_any_case ? names::equal_ignoring_case(on_disk, place.name) : on_disk == place.name)
      return true;
  }
  return false;
}

std::optional<std::string> WorkGuard::first_on_protected(const FileList& names) {
  // A protected path that names nothing yet (a configuration that no one
  // made, a program not installed) is still where the next run looks:
  // nothing may be put there.
  const std::vector<ProtectedPlace> places = protected_places();
  const std::optional<platform::FileIdentity> here =
      m_files.identity(m_place.directory.empty() ? "." : m_place.directory);
  const bool places_here =
      here && std::any_of(places.begin(), places.end(),
                          [&](const ProtectedPlace& place) { return place.directory == *here; });
  // Most work directories hold none of the protected files: one reading of
  // the directory then answers for every plain name, in place of a look at
  // each file a log names (ten thousand of them, in a long log).
  const bool look_at_each = plain_names_may_reach_protected();
  for (const FileEntry& entry : names) {
    if (!names::names_a_file(entry.name)) continue;
    if (places_here && lands_on(entry.name, *here, places)) return entry.name;
    if (!look_at_each && !names::find_last_separator(entry.name, m_files.directory_separators()))
      continue;
    if (is_protected(work_path(entry.name, m_work_dir.value_or(""), m_file_names))) {
      return entry.name;
    }
  }
  return std::nullopt;
}

bool WorkGuard::plain_names_may_reach_protected() {
  if (!m_plain_names_may_reach)
    m_plain_names_may_reach = m_files.may_name_any(m_place.directory, m_protected);
  return *m_plain_names_may_reach;
}

std::optional<std::string_view> WorkGuard::without_prefix(std::string_view name) const {
  const std::string_view prefix = m_place.name_prefix;
  if (name.size() < prefix.size()) return std::nullopt;
  const std::string_view head = name.substr(0, prefix.size());
  if (m_any_case ? !names::equal_ignoring_case(head, prefix) : head != prefix) return std::nullopt;
  return name.substr(prefix.size());
}

namespace {

// The first name of each name on disk, looked up by the name on disk.
template <typename Less>
std::vector<Collision> collisions_in(FileList& files, const platform::FileNames& file_names) {
  std::map<std::string, std::string, Less> first_of;
  std::vector<Collision> found;
  for (FileEntry& entry : files) {
    if (entry.withheld || !names::names_a_file(entry.name)) continue;
    const std::string_view base = names::base_name(entry.name);
    const auto [it, inserted] = first_of.try_emplace(file_names.on_disk(base), base);
    if (inserted || it->second == base) continue;
    entry.withheld = true;
    found.push_back({entry.name, it->second});
  }
  return found;
}

}  // namespace

std::vector<Collision> withhold_collisions(FileList& files, const WorkGuard& guard) {
  if (guard.names_fold_case())
    return collisions_in<names::IgnoringCaseLess>(files, guard.file_names());
  return collisions_in<std::less<>>(files, guard.file_names());
}

NameFit take_restored_file(FileEntry& entry, const WorkGuard& guard, bool any_case) {
  entry.restored = false;
  if (entry.withheld) return NameFit::none;
  const NameMatch match = guard.find_restored(entry.name, any_case);
  if (match.fit != NameFit::one) return match.fit;
  if (match.name != guard.file_names().on_disk(names::base_name(entry.name)))
    entry.name = guard.file_names().carried(match.name);
  entry.restored = true;
  return NameFit::one;
}

}  // namespace vexlo
