#pragma once
// Putting a finished file in place under its name. The programs that write
// files (the decoder and the archiver) write each one beside its target,
// without a name where the host makes such files (so that nothing is left
// however the program ends) or else under a temporary name of their own,
// and hand it here once it is complete. By default nothing that is already there is ever replaced,
// followed or written through: the name is given in one step that fails
// when the name is taken (by a file, a link, a directory, or, on a file
// system that ignores case, a name that differs only in case), so no other
// program can slip a file or a link in between a look and the write.
// Replacing what is there happens only when a user asks for it by hand,
// and never replaces a file that this same placer put in place.

#include <string>
#include <vector>

namespace platform {

// What a name that is already taken gets.
enum class ExistingFiles {
  keep,     // kept as it is: the new file is not placed
  replace,  // replaced by the new file (only when a user asks for it)
};

enum class Placement {
  placed,      // the file is in place under its name; the temporary name is gone
  name_taken,  // something is there (or a file placed earlier by this placer)
  failed,      // the system refused; `error` says why
};

class FilePlacer {
 public:
  explicit FilePlacer(ExistingFiles existing = ExistingFiles::keep) : m_existing(existing) {}

  // Gives the file at path `temporary` the path `target`, both in the same
  // directory, in the host's bytes. On `name_taken` and `failed` the file
  // is still under its temporary name: the caller removes it. Never a
  // partly placed file: the target names the whole file or nothing new.
  Placement place(const std::string& temporary, const std::string& target, std::string& error);

  // The same for a file made without a name in the target's directory,
  // reached through the path `unnamed` while it is open (on Linux
  // /proc/self/fd/N): it gets `target` as its first name, in one step that
  // fails when the name is taken. Hosts that make no such files fail it.
  Placement place_unnamed(const std::string& unnamed, const std::string& target,
                          std::string& error);

  ExistingFiles existing() const { return m_existing; }

 private:
  struct Identity {
    unsigned long long volume;
    unsigned long long index;
    bool operator==(const Identity&) const = default;
  };
  // Whether `target` names a file this placer put in place.
  bool placed_here(const std::string& target) const;
  void remember(const std::string& target);

  ExistingFiles m_existing;
  std::vector<Identity> m_placed;  // what was placed, when replacing (to keep those)
};

}  // namespace platform
