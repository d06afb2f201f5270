// Writes the LZH archives of the lha benchmarks:
//   make_archives many PATH MEMBERS BYTES [lh0]   MEMBERS lh5 (or stored) members of BYTES bytes
//   make_archives one PATH METHOD BYTES           one member of BYTES bytes, METHOD lh0 or lh5
//                                                 (literal-only blocks)
//   make_archives text PATH METHOD BYTES          one member of BYTES bytes of text, compressed
//                                                 with the test encoder (METHOD lh5, lh7, pm2, ...)
//   make_archives tiny DIR COUNT                  COUNT archives DIR/A0000000.LZH ... of one
//                                                 stored member of 16 bytes each, M0000000.TXT ...
// Prints what it wrote on one line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/lzh_archive_writer.h"
#include "tests/support/lzh_encoder.h"

namespace {

int usage() {
  std::fputs(
      "usage: make_archives many PATH MEMBERS BYTES [lh0] | one PATH lh0|lh5 BYTES"
      " | text PATH METHOD BYTES | tiny DIR COUNT\n",
      stderr);
  return 2;
}

bool put(std::FILE* out, const std::vector<unsigned char>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

// One member of `data`, stored or in literal-only lh5 blocks.
bool put_member(std::FILE* out, const std::string& name, bool lh5,
                const std::vector<unsigned char>& data) {
  const std::uint16_t crc = bench::lzh_crc16(0, data.data(), data.size());
  const auto size = static_cast<std::uint32_t>(data.size());
  if (!lh5) {
    return put(out, bench::lzh_member_header(name, "-lh0-", size, size, crc)) && put(out, data);
  }
  const auto packed = bench::lh5_literal_blocks(data);
  return put(out, bench::lzh_member_header(name, "-lh5-", static_cast<std::uint32_t>(packed.size()),
                                           size, crc)) &&
         put(out, packed);
}

}  // namespace

// COUNT archives of one small member each, every name its own.
int tiny_archives(const std::string& dir, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/A%07lu.LZH", i);
    const std::string path = dir + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return std::perror(path.c_str()), 1;
    std::snprintf(name, sizeof name, "M%07lu.TXT", i);
    const bool ok = put_member(out, name, false, bench::text_bytes(16, i)) && std::fputc(0, out) != EOF;
    if (std::fclose(out) != 0 || !ok) return std::perror(path.c_str()), 1;
  }
  std::printf("tiny %s: %lu archives of one stored member\n", dir.c_str(), count);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "tiny")
    return tiny_archives(argv[2], std::strtoul(argv[3], nullptr, 10));
  if (argc != 5 && !(argc == 6 && std::string(argv[1]) == "many")) return usage();
  const std::string what = argv[1];
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return std::perror(argv[2]), 1;
  bool ok = true;
  if (what == "many") {
    const unsigned long members = std::strtoul(argv[3], nullptr, 10);
    const std::size_t bytes = std::strtoull(argv[4], nullptr, 10);
    const bool stored = argc == 6;
    if (stored && std::string(argv[5]) != "lh0") return usage();
    for (unsigned long i = 0; i < members && ok; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "file%04lu.txt", i);
      ok = put_member(out, name, !stored, bench::text_bytes(bytes, i));
    }
    std::printf("many %s: %lu %s members of %zu bytes\n", argv[2], members, stored ? "lh0" : "lh5",
                bytes);
  } else if (what == "one") {
    const std::string method = argv[3];
    if (method != "lh0" && method != "lh5") return usage();
    const std::size_t bytes = std::strtoull(argv[4], nullptr, 10);
    ok = put_member(out, "big.dat", method == "lh5", bench::text_bytes(bytes, 1));
    std::printf("one %s: one %s member of %zu bytes\n", argv[2], method.c_str(), bytes);
  } else if (what == "text") {
    const std::string method = std::string("-") + argv[3] + "-";
    const std::size_t bytes = std::strtoull(argv[4], nullptr, 10);
    const auto data = bench::word_text(bytes, 1);
    const auto packed = lzh_encode::compress(method, data);
    if (!packed) return usage();
    const std::uint16_t crc = bench::lzh_crc16(0, data.data(), data.size());
    ok = put(out, bench::lzh_member_header("big.txt", method.c_str(),
                                           static_cast<std::uint32_t>(packed->size()),
                                           static_cast<std::uint32_t>(data.size()), crc)) &&
         put(out, *packed);
    std::printf("text %s: one %s member of %zu bytes of text, %zu packed\n", argv[2],
                method.c_str(), bytes, packed->size());
  } else {
    return usage();
  }
  ok = ok && std::fputc(0, out) != EOF;  // the end mark
  if (std::fclose(out) != 0 || !ok) return std::perror(argv[2]), 1;
  return 0;
}
