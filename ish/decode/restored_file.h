#pragma once
// Turns the decoded pieces of one or more logs into files: the copies of
// one header record (a file posted more than once) that agree become one
// piece, mended from each other where none is good alone (copy_agreement.h,
// copy_mending.h); copies that disagree are different files, of which the
// first that passes every check is the one restored. A single-volume piece
// is a file of its own; the volumes of a multi-volume file are put together
// in order of their numbers, whatever order and whichever log they came in,
// from the copies of each volume that make the whole file pass the checks
// of its headers (the CRC-16, and the CRC-32 where the header carries it).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ish/decode/copy_mending.h"
#include "ish/decode/log_decoder.h"
#include "ishformat/file_header.h"

namespace ish {

// Bytes of a file in memory or, once they outgrew it, in a pending file.
struct FilePart {
  std::vector<unsigned char> data;
  std::unique_ptr<PendingFile> file;  // when not null, the bytes are here and `data` is empty

  // Hands the bytes to `use` in pieces; false with `error` set when the
  // file cannot be read back.
  bool read(const std::function<void(std::span<const unsigned char>)>& use,
            std::string& error) const;
};

struct RestoredFile {
  FileHeader header;  // of the file (the first volume's, for a set)
  std::string name;   // header_file_name: bytes as stored
  std::vector<unsigned char> data;
  // When some of the bytes went to pending files on the way: the file is
  // these parts in order, and `data` is empty.
  std::vector<FilePart> parts;
  bool verified = false;  // the checks that decide held: the data is the file
  std::string problem;    // why not, when not verified
  // A check that failed while those that decide held (a CRC-32 that some
  // encoders store wrong): the file is written, but not reported intact.
  std::string warning;
  // Copies under its header records (of the file, or of a volume) that are
  // other files, not restored: they disagree with the one restored.
  std::size_t other_copies = 0;
  std::size_t repaired_lines = 0;
  std::size_t volumes = 0;   // 0 for a single-volume file
  std::size_t copies = 1;    // copies of the file (or of a volume) it was mended from
  bool euc_jp = false;       // some lines had come in EUC-JP...
  bool iso_2022_jp = false;  // ...or in ISO-2022-JP
  bool utf_8 = false;        // ...or converted to UTF-8
  bool web_page = false;     // ...or as a web page's source
};

// In the order the files first appear among `pieces`. A file that is not
// verified holds no bytes. `new_file`, when given, holds a mended file too
// large for memory.
std::vector<RestoredFile> restore_files(std::vector<DecodedPiece> pieces,
                                        const NewPendingFile& new_file = {});

// The files that can be restored already, while more is being read: the
// first ones of the order restore_files gives (after the `first` taken so
// far) whose first piece is a single-volume file, whole, verified and in
// memory (that copy is then the file, whatever copies come later), up to
// the first that is not; each with a copy of its bytes. `pieces` in order.
std::vector<RestoredFile> ready_files(const std::vector<const DecodedPiece*>& pieces,
                                      std::size_t first);

}  // namespace ish
