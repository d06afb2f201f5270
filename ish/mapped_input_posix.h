#pragma once
// The logs ish maps into memory, kept where a SIGBUS handler finds them.
// A mapped file that becomes shorter while it is read (another program
// truncates or rewrites it) makes every read past its new end fault with
// SIGBUS, which would end ish on the spot and leave its temporary files
// behind. The handler instead puts zero pages over the rest of the range
// and marks the range: the read goes on, sees zero bytes (which no ISH line
// holds), and ish, once done with the log, finds the mark and drops what it
// read of it. A fault outside every range removes the temporary files and
// ends ish by SIGBUS, as before.

#include <atomic>
#include <cstddef>

namespace ish {

// Ranges that can be entered at the same time.
inline constexpr std::size_t k_mapped_ranges = 64;

// The table entry of one mapped range, while it is mapped.
class MappedRange {
 public:
  MappedRange() = default;
  ~MappedRange() { forget(); }
  MappedRange(const MappedRange&) = delete;
  MappedRange& operator=(const MappedRange&) = delete;

  // Enters the `size` bytes at `address` (a mapping's start). False when
  // the table is full: a fault there then ends ish as before.
  bool enter(const void* address, std::size_t size);
  // Takes the entry out; before the range is unmapped.
  void forget();
  // Whether a read in the range faulted (the file became shorter).
  bool faulted() const;

 private:
  int m_slot = -1;
};

// Installs the SIGBUS handler. Done once; later calls do nothing.
void survive_faults_in_mapped_inputs();

}  // namespace ish
