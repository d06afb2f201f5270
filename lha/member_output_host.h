#pragma once
// The host's part of MemberOutput (member_output.h), in
// member_output_posix.cpp and member_output_win32.cpp; the rest, the same
// on every host, is member_output.cpp. Every call reports trouble through
// errno, read by the caller right after it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace lha::member_output_host {

// What create_unnamed() gives when no file without a name can be made: a
// named temporary file is used instead.
inline constexpr int k_no_unnamed_file = -2;

// A new file without a name in the directory that the plain prefix
// `directory` puts files into: its descriptor; -1, with errno set, when the
// directory takes no file; k_no_unnamed_file when the host, the file system
// or allow_unnamed_files() rules files without a name out.
int create_unnamed(const std::string& directory);

// Gives the file without a name `fd` the name `target` in one step that
// never replaces anything nor follows a link there; false, with errno set
// (EEXIST when the name is taken), when it cannot.
bool link_unnamed(int fd, const std::string& target);

// Writes up to `size` bytes of `bytes` (a call interrupted by a signal is
// repeated): how many were written; 0 or less, with errno set when below
// 0, when none could be.
long write_some(int fd, const unsigned char* bytes, std::size_t size);

// Gives the file the modification time `mtime` (seconds since 1970); a
// failure goes unnoticed.
void set_modification_time(int fd, std::uint32_t mtime);

// Removes the named file `path`; a failure goes unnoticed.
void remove_file(const std::string& path);

}  // namespace lha::member_output_host
