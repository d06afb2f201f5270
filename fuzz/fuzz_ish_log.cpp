// Fuzzes the decoding of ISH files from a log: the whole input is a log,
// decoded and put together into files. Whatever the bytes, every file
// reported must be consistent: a verified file has exactly the size its
// header gives, its name is what its header fields give, and the name it
// would be written under stays inside the directory. Reading with threads
// allowed gives the same result (they only start on large texts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ish/decode/log_decoder.h"
#include "ish/decode/restored_file.h"
#include "ish/file_names.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> text(data, size);
  auto pieces = ish::decode_log(text, 1);
  const auto again = ish::decode_log(text, 3);
  require(again.size() == pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    require(again[i].status == pieces[i].status);
    require(again[i].data == pieces[i].data);
    if (pieces[i].status == ish::PieceStatus::ok) {
      require(pieces[i].data.size() == ish::carried_size(pieces[i].header.header));
    }
  }
  for (const auto& file : ish::restore_files(std::move(pieces))) {
    require(file.name == ish::header_file_name(file.header));
    if (file.verified) {
      require(file.problem.empty());
      require(file.data.size() == file.header.size);
    }
    if (const auto name = ish::output_file_name(file.name)) {
      require(!name->empty() && *name != "." && *name != "..");
      require(name->find('/') == std::string::npos);
    }
  }
  return 0;
}
