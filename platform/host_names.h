#pragma once
// The name a carried file gets on this host's disk. A carried name is
// Shift-JIS; every rule about it (its base name, its extension, its 8.3
// form) works on those bytes, and only where a file is put in place or
// handed to a program is it written as this host writes names: on a POSIX
// system whose locale's character set is UTF-8, converted to UTF-8 (so
// that `ls` shows it as it was named); a name that does not convert keeps
// its bytes. Elsewhere the bytes stay (Windows makes its own wide names of
// Shift-JIS ones).

#include <string>
#include <string_view>

namespace platform {

class FileNames {
 public:
  // Names as they are, or (`utf8`) converted to UTF-8.
  explicit FileNames(bool utf8 = false) : m_utf8(utf8) {}

  // The name on disk of the Shift-JIS base name `name`. Never holds a
  // separator that `name` does not hold.
  std::string on_disk(std::string_view name) const;
  // The Shift-JIS name whose name on disk is `name` (a name read from the
  // directory): `name` itself when it is not a converted one.
  std::string carried(std::string_view name) const;
  bool converts() const { return m_utf8; }

 private:
  bool m_utf8;
};

// This host's names, from the locale; decided once, at the first call.
const FileNames& host_file_names();

// host_file_names().on_disk(name): the one conversion that the programs
// which put carried files in place (ish and lha) use.
std::string host_file_name(std::string_view name);

}  // namespace platform
