#include "ish/decode/copy_agreement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace ish {

namespace {

// A data line's bytes are compared by a hash of them keyed with a number
// drawn once per run: a log cannot aim at it, so two lines that differ
// pass for equal only by a chance of one in 2^32.
std::uint64_t run_key() {
  static const std::uint64_t k_key = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  return k_key;
}

std::uint64_t mix(std::uint64_t x) {
  x *= 0x9E3779B97F4A7C15u;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 32;
  return x;
}

std::uint32_t line_hash(const unsigned char* bytes, std::size_t size) {
  std::uint64_t h = mix(run_key() ^ size);
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    h = mix(h ^ word);
  }
  std::uint64_t last = 0;
  std::memcpy(&last, bytes + at, size - at);
  h = mix(h ^ last ^ (std::uint64_t{size - at} << 56));
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// What one copy, or the copies of one file together, received: a hash per
// data line, and which lines arrived.
struct Lines {
  std::vector<std::uint32_t> hashes;
  std::vector<bool> received;

  bool agrees_with(const Lines& other) const {
    const std::size_t n = std::min(received.size(), other.received.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (received[i] && other.received[i] && hashes[i] != other.hashes[i]) return false;
    }
    return true;
  }
  // Takes the lines `other` received and these lack.
  void add(const Lines& other) {
    if (other.received.size() > received.size()) {
      received.resize(other.received.size(), false);
      hashes.resize(other.received.size(), 0);
    }
    for (std::size_t i = 0; i < other.received.size(); ++i) {
      if (other.received[i] && !received[i]) {
        received[i] = true;
        hashes[i] = other.hashes[i];
      }
    }
  }
};

// The lines of `piece`: its carried bytes cut into payloads of its mode.
Lines lines_of(const DecodedPiece& piece) {
  Lines lines;
  if (!piece.mendable || piece.received_lines.empty()) return lines;
  const std::size_t payload = mode_info(piece.header.header.mode).payload();
  std::vector<unsigned char> line;
  line.reserve(payload);
  lines.hashes.reserve(piece.received_lines.size());
  const auto take = [&](std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
      const std::size_t n = std::min(payload - line.size(), bytes.size());
      line.insert(line.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      bytes = bytes.subspan(n);
      if (line.size() == payload) {
        lines.hashes.push_back(line_hash(line.data(), line.size()));
        line.clear();
      }
    }
  };
  if (piece.file) {
    std::string error;
    if (!piece.file->read_back(take, error)) return {};
  } else {
    take(piece.data);
  }
  if (!line.empty()) lines.hashes.push_back(line_hash(line.data(), line.size()));
  // The lines after the carried bytes hold their CRC and padding only.
  lines.hashes.resize(piece.received_lines.size(), 0);
  lines.received = piece.received_lines;
  return lines;
}

}  // namespace

bool piece_intact(const DecodedPiece& piece) {
  if (piece.status != PieceStatus::ok) return false;
  const FileHeader& h = piece.header.header;
  if (h.volume != 0 && (h.flag & k_flag_volume_crc16)) return piece.data_crc16 == h.volume_crc16;
  return true;
}

CopyGroups group_copies(const std::vector<DecodedPiece*>& copies) {
  CopyGroups groups;
  if (copies.size() == 1) {
    groups.files.push_back(copies);
    return groups;
  }
  std::vector<Lines> received;  // of each file, together
  std::vector<bool> holds_intact;
  for (DecodedPiece* copy : copies) {
    const Lines lines = lines_of(*copy);
    const bool intact = piece_intact(*copy);
    std::size_t f = 0;
    while (f < groups.files.size() && !received[f].agrees_with(lines)) ++f;
    if (f == groups.files.size()) {
      const bool any_intact =
          std::find(holds_intact.begin(), holds_intact.end(), true) != holds_intact.end();
      if (groups.files.size() >= k_kept_files && (!intact || any_intact)) {
        ++groups.left_out;
        continue;
      }
      groups.files.emplace_back();
      received.emplace_back();
      holds_intact.push_back(false);
    }
    groups.files[f].push_back(copy);
    received[f].add(lines);
    if (intact) holds_intact[f] = true;
  }
  return groups;
}

}  // namespace ish
