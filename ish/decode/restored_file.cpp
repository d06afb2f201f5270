#include "ish/decode/restored_file.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "ish/decode/copy_agreement.h"
#include "ish/decode/register_shift.h"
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

// The files under one header record: one piece per file among its copies,
// in the order they came, and the copies left out.
struct RecordFiles {
  std::vector<DecodedPiece> pieces;
  std::size_t left_out = 0;
};

// A single-volume file from the files under its header record: the first
// that passes its checks, else the first.
RestoredFile single_file(RecordFiles& record) {
  std::size_t chosen = 0;
  while (chosen < record.pieces.size() && !piece_intact(record.pieces[chosen])) ++chosen;
  if (chosen == record.pieces.size()) chosen = 0;
  RestoredFile file = single_file(record.pieces[chosen]);
  file.other_copies = record.pieces.size() - 1 + record.left_out;
  return file;
}

// What the volumes of one multi-volume file have in common.
using SetKey =
    std::tuple<std::array<unsigned char, k_base_size>, std::array<unsigned char, k_extension_size>,
               std::uint32_t, std::uint32_t, std::uint16_t, std::uint32_t>;

SetKey set_key(const FileHeader& h) {
  return {h.base, h.extension, h.size, h.volume_size, h.whole_crc16, h.whole_crc32};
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

// The registers of the two CRCs over the bytes of a piece, from 0.
struct Registers {
  std::uint32_t crc16 = 0;
  std::uint32_t crc32 = 0;
};

bool registers_of(const DecodedPiece& piece, Registers& out) {
  std::uint16_t crc16 = 0;
  std::uint32_t crc32 = 0;
  const auto add = [&](std::span<const unsigned char> bytes) {
    crc16 = crc16_update(crc16, bytes);
    crc32 = crc32_update(crc32, bytes);
  };
  if (piece.file) {
    std::string error;
    if (!piece.file->read_back(add, error)) return false;
  } else {
    add(piece.data);
  }
  out = {crc16, crc32};
  return true;
}

// Sets of volumes tried at most for one file: more copies that differ
// than this many sets of them are not tried.
constexpr std::uint64_t k_tried_sets = std::uint64_t{1} << 20;

// The copies of every volume, intact ones only, in the order they came.
using VolumeCopies = std::map<std::uint32_t, std::vector<DecodedPiece*>>;

// Picks one copy per volume: the first set, in the order the copies came,
// that passes every whole-file check; else the first that passes the
// CRC-16 (with `crc32_fails` set, when the header carries a CRC-32 that no
// set matches). False when none passes.
bool choose_volumes(const FileHeader& header, const VolumeCopies& copies,
                    std::map<std::uint32_t, DecodedPiece*>& chosen, bool& crc32_fails) {
  crc32_fails = false;
  const bool check16 = header.flag & k_flag_whole_crc16;
  const bool check32 = header.flag & k_flag_whole_crc32;
  const std::uint64_t total = header.size;
  // Each copy's share of the whole file's registers: its own registers
  // shifted over the bytes after its volume.
  struct Share {
    std::vector<Registers> of_copy;
  };
  const RegisterShift& shift16 = crc16_register_shift();
  const RegisterShift& shift32 = crc32_register_shift();
  std::vector<Share> shares;
  std::vector<const std::vector<DecodedPiece*>*> lists;
  Registers whole{shift16.after(k_crc16_init, total), shift32.after(k_crc32_init, total)};
  for (const auto& [v, list] : copies) {
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{v} * header.volume_size, total);
    Share share;
    for (const DecodedPiece* piece : list) {
      Registers r;
      if (!registers_of(*piece, r)) r = {~0u, ~0u};  // unreadable: matches nothing
      share.of_copy.push_back(
          {shift16.after(r.crc16, total - end) & 0xFFFF, shift32.after(r.crc32, total - end)});
    }
    whole.crc16 ^= share.of_copy[0].crc16;
    whole.crc32 ^= share.of_copy[0].crc32;
    shares.push_back(std::move(share));
    lists.push_back(&list);
  }
  const auto passes16 = [&](const Registers& r) {
    return !check16 || ((r.crc16 ^ 0xFFFF) & 0xFFFF) == header.whole_crc16;
  };
  const auto passes32 = [&](const Registers& r) {
    return !check32 || (r.crc32 ^ 0xFFFFFFFF) == header.whole_crc32;
  };
  // An odometer over the copies of each volume, the last volume turning
  // fastest; false once every set was had.
  std::vector<std::size_t> at(shares.size(), 0);
  const auto advance = [&]() {
    for (std::size_t d = shares.size(); d-- > 0;) {
      const std::vector<Registers>& of_copy = shares[d].of_copy;
      whole.crc16 ^= of_copy[at[d]].crc16;
      whole.crc32 ^= of_copy[at[d]].crc32;
      at[d] = (at[d] + 1) % of_copy.size();
      whole.crc16 ^= of_copy[at[d]].crc16;
      whole.crc32 ^= of_copy[at[d]].crc32;
      if (at[d] != 0) return true;
    }
    return false;
  };
  std::optional<std::vector<std::size_t>> passing_all;
  std::optional<std::vector<std::size_t>> passing16;
  for (std::uint64_t tried = 1;; ++tried) {
    if (passes16(whole)) {
      if (!passing16) passing16 = at;
      if (passes32(whole)) {
        passing_all = at;
        break;
      }
    }
    if (tried >= k_tried_sets || !advance()) break;
  }
  if (!passing_all && !passing16) return false;
  crc32_fails = !passing_all;
  const std::vector<std::size_t>& set = passing_all ? *passing_all : *passing16;
  std::size_t i = 0;
  for (const auto& entry : copies) {
    chosen[entry.first] = (*lists[i])[set[i]];
    ++i;
  }
  return true;
}

RestoredFile join_volumes(std::vector<RecordFiles*>& records) {
  RestoredFile file;
  file.header = records.front()->pieces.front().header.header;
  file.name = header_file_name(file.header);
  const std::uint32_t count = volume_count(file.header);
  file.volumes = count;
  VolumeCopies good;
  std::map<std::uint32_t, std::size_t> files_of_volume;
  std::vector<std::uint32_t> damaged;
  for (RecordFiles* record : records) {
    file.other_copies += record->left_out;
    for (DecodedPiece& piece : record->pieces) {
      const std::uint32_t v = piece.header.header.volume;
      if (v > count) continue;  // an empty extra volume
      ++files_of_volume[v];
      if (piece_intact(piece)) {
        good[v].push_back(&piece);
      } else {
        damaged.push_back(v);
      }
    }
  }
  for (const auto& entry : files_of_volume) file.other_copies += entry.second - 1;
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
  std::map<std::uint32_t, DecodedPiece*> chosen;
  bool crc32_fails = false;
  if (!choose_volumes(file.header, good, chosen, crc32_fails)) {
    file.problem = "CRC error";
    return file;
  }
  const bool in_memory = std::none_of(chosen.begin(), chosen.end(), [](const auto& entry) {
    return entry.second->file != nullptr;
  });
  if (in_memory) file.data.reserve(file.header.size);
  for (auto& [v, piece] : chosen) {
    file.repaired_lines += piece->repaired_lines;
    note_reading(*piece, file);
    if (in_memory) {
      file.data.insert(file.data.end(), piece->data.begin(), piece->data.end());
    } else {
      file.parts.push_back(part_of(*piece));
    }
  }
  // Some encoders store a wrong CRC-32; the CRC-16 checks decide whether
  // the file is written, but it is not reported intact.
  if (crc32_fails) file.warning = "CRC-32 does not match";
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
  std::vector<RecordFiles> ones(copies.size());
  for (std::size_t r = 0; r < copies.size(); ++r) {
    const CopyGroups groups = group_copies(copies[r]);
    for (const auto& of_one_file : groups.files)
      ones[r].pieces.push_back(one_piece_of_copies(of_one_file, new_file));
    ones[r].left_out = groups.left_out;
  }
  pieces.clear();

  // Each output slot is a single file or the set of a multi-volume file,
  // placed where its first piece appears.
  struct Slot {
    std::vector<RecordFiles*> records;
  };
  std::vector<Slot> slots;
  std::map<SetKey, std::size_t> sets;
  for (RecordFiles& record : ones) {
    const FileHeader& h = record.pieces.front().header.header;
    if (h.volume == 0) {
      slots.push_back({{&record}});
      continue;
    }
    const auto [it, added] = sets.try_emplace(set_key(h), slots.size());
    if (added) slots.push_back({});
    slots[it->second].records.push_back(&record);
  }
  std::vector<RestoredFile> files;
  files.reserve(slots.size());
  for (Slot& slot : slots) {
    if (slot.records.front()->pieces.front().header.header.volume == 0) {
      files.push_back(single_file(*slot.records.front()));
    } else {
      files.push_back(join_volumes(slot.records));
    }
  }
  return files;
}

std::vector<RestoredFile> ready_files(const std::vector<const DecodedPiece*>& pieces,
                                      std::size_t first) {
  // The slots of restore_files, in the same order: a new header record or
  // set of volumes starts one.
  using RecordKey = std::pair<std::size_t, std::array<unsigned char, k_longest_record>>;
  std::set<RecordKey> records;
  std::set<SetKey> sets;
  std::vector<RestoredFile> ready;
  std::size_t slot = 0;
  for (const DecodedPiece* piece : pieces) {
    const FileHeader& h = piece->header.header;
    if (!records.insert({piece->header.record_size, piece->header.record}).second) continue;
    if (h.volume != 0 && !sets.insert(set_key(h)).second) continue;
    if (slot++ < first) continue;
    if (h.volume != 0 || piece->file || !piece_intact(*piece)) break;
    RestoredFile file;
    file.header = h;
    file.name = header_file_name(h);
    file.repaired_lines = piece->repaired_lines;
    file.verified = true;
    note_reading(*piece, file);
    file.data = piece->data;
    ready.push_back(std::move(file));
  }
  return ready;
}

}  // namespace ish
