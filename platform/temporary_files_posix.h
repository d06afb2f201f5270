#pragma once
// The temporary files a program is writing (ish's files on their way into
// place, lha's members), kept where a signal handler can find them: a
// signal that ends the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE)
// removes them first and then ends it by that same signal, so that no
// temporary file is left in the directory. The handler does only
// async-signal-safe work: it walks a fixed table of names and unlinks them
// relative to their directory's descriptor.

#include <cstddef>

namespace platform {

// Temporary files that can be entered at the same time.
inline constexpr std::size_t k_temporary_entries = 4096;

// The table entry of one temporary file, from before the file is created
// until it has been renamed into place or removed.
class TemporaryEntry {
 public:
  TemporaryEntry() = default;
  ~TemporaryEntry() { forget(); }
  TemporaryEntry(const TemporaryEntry&) = delete;
  TemporaryEntry& operator=(const TemporaryEntry&) = delete;

  // Enters `name` in directory `dir` (a descriptor that stays open while the
  // entry is held). Call it before the file is created, so that no moment
  // goes by in which the file exists unknown to the handler. False when the
  // table is full or the name too long: the handler then does not know it.
  bool enter(int dir, const char* name);
  // Takes the entry out: after the rename (the name then names nothing of
  // ours), or after the file was removed. Nothing when none was entered.
  void forget();

 private:
  int m_slot = -1;
};

// Removes every temporary file entered: for a handler of another signal
// that is about to end the program. Async-signal-safe.
void remove_temporaries() noexcept;

// Installs the handler for the signals above (a signal that was ignored
// when the program started stays ignored) and ignores SIGXFSZ, so that a write over
// the file size limit fails with EFBIG and is handled as a write error.
// Done once; later calls do nothing.
void remove_temporaries_on_signals();

}  // namespace platform
