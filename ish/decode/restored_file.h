#pragma once
// Turns the decoded pieces of one or more logs into files: the copies of
// one header record (a file posted more than once) become one piece,
// mended from each other where none is good alone (copy_mending.h); a
// single-volume piece is a file of its own; the volumes of a multi-volume
// file are put together in order of their numbers, whatever order and
// whichever log they came in, and the whole-file checks of their headers
// verified.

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
  bool verified = false;  // every check held: the data is the file
  std::string problem;    // why not, when not verified
  std::string warning;    // a check that failed without making the file bad
  std::size_t repaired_lines = 0;
  std::size_t volumes = 0;  // 0 for a single-volume file
  std::size_t copies = 1;   // copies of the file (or of a volume) it was mended from
  bool euc_jp = false;      // some lines had come in EUC-JP...
  bool iso_2022_jp = false;  // ...or in ISO-2022-JP
  bool utf_8 = false;        // ...or converted to UTF-8
  bool web_page = false;     // ...or as a web page's source
};

// In the order the files first appear among `pieces`. A file that is not
// verified holds no bytes. `new_file`, when given, holds a mended file too
// large for memory.
std::vector<RestoredFile> restore_files(std::vector<DecodedPiece> pieces,
                                        const NewPendingFile& new_file = {});

}  // namespace ish
