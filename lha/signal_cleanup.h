#pragma once
// The half-written member must not outlive the process: on a signal that
// ends it (POSIX: SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, through the
// table of platform/temporary_files_posix.h; Windows: Ctrl-C, Ctrl-Break,
// the console closing) the temporary file that is being written is
// removed, and the process then ends by that signal. SIGXFSZ is ignored,
// so that a write over the file size limit fails with EFBIG and is handled
// like any other write error.

#include <string>

namespace lha {

// Installs the handlers; once, before the first temporary file.
void install_signal_cleanup();

// Creates a new temporary file from `pattern`, whose last six characters
// ("XXXXXX") are replaced by a unique part, exclusively and with the usual
// permissions (0666 less the umask), with the signals held back, so that
// no signal falls between its creation and its registration. Returns its
// descriptor (-1 with errno set on failure) and puts its name into `path`.
int create_registered_temp_file(const std::string& pattern, std::string& path);

// The registered file was renamed or removed: a signal no longer touches it.
void forget_temp_file();

}  // namespace lha
