#include "ish/decode/restored_file.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/crc32.h"

namespace ish {

namespace {

std::string piece_problem(const DecodedPiece& piece) {
  if (piece.status != PieceStatus::ok && !piece.trouble.empty()) return std::string(piece.trouble);
  switch (piece.status) {
    case PieceStatus::ok:
      return {};
    case PieceStatus::crc_failed:
      return "CRC error";
    case PieceStatus::unrepaired:
      return "block " + std::to_string(piece.first_bad_block) + " cannot be repaired";
    case PieceStatus::incomplete:
      return "lines missing";
  }
  return {};
}

FilePart part_of(DecodedPiece& piece) { return {std::move(piece.data), std::move(piece.file)}; }

// How a piece was read, for its file's report.
void note_reading(const DecodedPiece& piece, RestoredFile& file) {
  file.copies = std::max(file.copies, piece.copies);
  file.euc_jp = file.euc_jp || piece.euc_jp;
  file.iso_2022_jp = file.iso_2022_jp || piece.iso_2022_jp;
  file.utf_8 = file.utf_8 || piece.utf_8;
  file.web_page = file.web_page || piece.web_page;
}

RestoredFile single_file(DecodedPiece& piece) {
  RestoredFile file;
  file.header = piece.header.header;
  file.name = header_file_name(file.header);
  file.repaired_lines = piece.repaired_lines;
  file.problem = piece_problem(piece);
  file.verified = file.problem.empty();
  note_reading(piece, file);
  if (!file.verified) return file;  // its bytes are of no use
  if (piece.file) {
    file.parts.push_back(part_of(piece));
  } else {
    file.data = std::move(piece.data);
  }
  return file;
}

// What the volumes of one multi-volume file have in common.
using SetKey =
    std::tuple<std::array<unsigned char, k_base_size>, std::array<unsigned char, k_extension_size>,
               std::uint32_t, std::uint32_t, std::uint16_t, std::uint32_t>;

SetKey set_key(const FileHeader& h) {
  return {h.base, h.extension, h.size, h.volume_size, h.whole_crc16, h.whole_crc32};
}

bool volume_intact(const DecodedPiece& piece) {
  if (piece.status != PieceStatus::ok) return false;
  const FileHeader& h = piece.header.header;
  if (h.flag & k_flag_volume_crc16) return piece.data_crc16 == h.volume_crc16;
  return true;
}

constexpr std::size_t k_listed_volumes = 10;

// The numbers, the first k_listed_volumes of them and "..." for more.
std::string list_numbers(const std::vector<std::uint32_t>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size() && i < k_listed_volumes; ++i) {
    text += (i ? " " : "") + std::to_string(numbers[i]);
  }
  if (numbers.size() > k_listed_volumes) text += " ...";
  return text;
}

RestoredFile join_volumes(std::vector<DecodedPiece*>& pieces) {
  RestoredFile file;
  file.header = pieces.front()->header.header;
  file.name = header_file_name(file.header);
  const std::uint32_t count = volume_count(file.header);
  file.volumes = count;
  std::map<std::uint32_t, DecodedPiece*> good;
  std::vector<std::uint32_t> damaged;
  for (DecodedPiece* piece : pieces) {
    const std::uint32_t v = piece->header.header.volume;
    if (v > count || good.count(v)) continue;  // an empty extra volume, or a second copy
    if (volume_intact(*piece)) {
      good[v] = piece;
    } else {
      damaged.push_back(v);
    }
  }
  // A header may announce billions of volumes: only the first few that are
  // not here are named, found by walking the ones that are.
  std::vector<std::uint32_t> absent;
  std::uint32_t expect = 1;
  for (const auto& entry : good) {
    while (expect < entry.first && absent.size() <= k_listed_volumes) absent.push_back(expect++);
    if (absent.size() > k_listed_volumes) break;
    expect = entry.first + 1;
  }
  while (expect <= count && absent.size() <= k_listed_volumes) absent.push_back(expect++);
  std::vector<std::uint32_t> missing;
  std::vector<std::uint32_t> bad;
  for (const std::uint32_t v : absent) {
    const bool seen = std::find(damaged.begin(), damaged.end(), v) != damaged.end();
    (seen ? bad : missing).push_back(v);
  }
  if (!bad.empty()) file.problem = "volume damaged: " + list_numbers(bad);
  if (!missing.empty()) {
    file.problem += (file.problem.empty() ? "" : ", ") + std::string("volume missing: ") +
                    list_numbers(missing);
  }
  if (!file.problem.empty()) return file;
  const bool in_memory = std::none_of(
      good.begin(), good.end(), [](const auto& entry) { return entry.second->file != nullptr; });
  if (in_memory) file.data.reserve(file.header.size);
  for (auto& [v, piece] : good) {
    file.repaired_lines += piece->repaired_lines;
    note_reading(*piece, file);
    if (in_memory) {
      file.data.insert(file.data.end(), piece->data.begin(), piece->data.end());
    } else {
      file.parts.push_back(part_of(*piece));
    }
  }
  std::uint16_t crc16 = k_crc16_init;
  std::uint32_t crc32 = k_crc32_init;
  const auto add = [&crc16, &crc32](std::span<const unsigned char> bytes) {
    crc16 = crc16_update(crc16, bytes);
    crc32 = crc32_update(crc32, bytes);
  };
  if (in_memory) add(file.data);
  for (const FilePart& part : file.parts) {
    std::string error;
    if (!part.read(add, error)) {
      file.problem = "cannot be read back: " + error;
      return file;
    }
  }
  if ((file.header.flag & k_flag_whole_crc16) && (crc16 ^ 0xFFFF) != file.header.whole_crc16) {
    file.problem = "CRC error";
    return file;
  }
  if ((file.header.flag & k_flag_whole_crc32) && (crc32 ^ 0xFFFFFFFF) != file.header.whole_crc32) {
    // Some encoders store a wrong CRC-32; the CRC-16 checks decide.
    file.warning = "CRC-32 does not match";
  }
  file.verified = true;
  return file;
}

}  // namespace

bool FilePart::read(const std::function<void(std::span<const unsigned char>)>& use,
                    std::string& error) const {
  if (file) return file->read_back(use, error);
  use(data);
  return true;
}

std::vector<RestoredFile> restore_files(std::vector<DecodedPiece> pieces,
                                        const NewPendingFile& new_file) {
  // The copies of each header record, in the order the records first come.
  using RecordKey = std::pair<std::size_t, std::array<unsigned char, k_longest_record>>;
  std::vector<std::vector<DecodedPiece*>> copies;
  std::map<RecordKey, std::size_t> records;
  for (DecodedPiece& piece : pieces) {
    const RecordKey key{piece.header.record_size, piece.header.record};
    const auto [it, added] = records.try_emplace(key, copies.size());
    if (added) copies.emplace_back();
    copies[it->second].push_back(&piece);
  }
  std::vector<DecodedPiece> ones;
  ones.reserve(copies.size());
  for (const auto& of_one : copies) ones.push_back(one_piece_of_copies(of_one, new_file));
  pieces.clear();

  // Each output slot is a single file or the set of a multi-volume file,
  // placed where its first piece appears.
  struct Slot {
    std::vector<DecodedPiece*> pieces;
  };
  std::vector<Slot> slots;
  std::map<SetKey, std::size_t> sets;
  for (DecodedPiece& piece : ones) {
    const FileHeader& h = piece.header.header;
    if (h.volume == 0) {
      slots.push_back({{&piece}});
      continue;
    }
    const auto [it, added] = sets.try_emplace(set_key(h), slots.size());
    if (added) slots.push_back({});
    slots[it->second].pieces.push_back(&piece);
  }
  std::vector<RestoredFile> files;
  files.reserve(slots.size());
  for (Slot& slot : slots) {
    if (slot.pieces.front()->header.header.volume == 0) {
      files.push_back(single_file(*slot.pieces.front()));
    } else {
      files.push_back(join_volumes(slot.pieces));
    }
  }
  return files;
}

}  // namespace ish
