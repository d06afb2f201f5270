// Writes the inputs of the whole-process benchmarks, fast and repeatable:
//   make_inputs log PATH MEGABYTES HEADERS   a communications log (see log_generator.h)
//   make_inputs random PATH BYTES            pseudo-random bytes (a binary file to encode)
//   make_inputs text PATH BYTES              an archive of text files: 512-byte member
//                                            headers between lines of words (compressible)
//   make_inputs small PATH                   a short log: a few chat lines, one header line
//   make_inputs lzh PATH MEMBERS BYTES       an LZH archive of MEMBERS stored members of
//                                            BYTES pseudo-random bytes each (as packed
//                                            files are: nothing left to compress)
// Prints what it wrote on one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "bench/lzh_generator.h"

namespace {

int usage() {
  std::fputs(
      "usage: make_inputs log PATH MEGABYTES HEADERS | random PATH BYTES | text PATH BYTES\n"
      "       | small PATH | lzh PATH MEMBERS BYTES\n",
      stderr);
  return 2;
}

struct Output {
  std::FILE* file;
  explicit Output(const char* path) : file(std::fopen(path, "wb")) {}
  ~Output() {
    if (file) std::fclose(file);
  }
};

int write_log(const char* path, std::size_t megabytes, std::size_t headers) {
  Output out(path);
  if (!out.file) return std::perror(path), 1;
  std::vector<char> buffer;
  buffer.reserve(1 << 20);
  bench::LogShape shape;
  shape.bytes = megabytes << 20;
  shape.headers = headers;
  const auto counts = bench::generate_log(shape, [&](const char* data, std::size_t size) {
    if (buffer.size() + size > buffer.capacity()) {
      std::fwrite(buffer.data(), 1, buffer.size(), out.file);
      buffer.clear();
    }
    buffer.insert(buffer.end(), data, data + size);
  });
  std::fwrite(buffer.data(), 1, buffer.size(), out.file);
  if (std::ferror(out.file)) return std::perror(path), 1;
  std::printf(
      "log %s: %zu bytes, %zu lines, %zu headers, %zu lines begin with '!', %zu long lines\n", path,
      counts.bytes, counts.lines, counts.headers, counts.bang_lines, counts.long_lines);
  return 0;
}

int write_small(const char* path) {
  Output out(path);
  if (!out.file) return std::perror(path), 1;
  const std::string text = "hello from the board\r\n" +
                           vexlo::testing::ish_header_line("README", "TXT") + "\r\n" +
                           "see you\r\n";
  std::fwrite(text.data(), 1, text.size(), out.file);
  if (std::ferror(out.file)) return std::perror(path), 1;
  std::printf("small %s: %zu bytes, 1 header\n", path, text.size());
  return 0;
}

int write_random(const char* path, std::size_t bytes) {
  Output out(path);
  if (!out.file) return std::perror(path), 1;
  bench::Rng rng(7);
  std::vector<unsigned char> block(1 << 16);
  for (std::size_t done = 0; done < bytes;) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      const std::uint64_t v = rng.next();
      std::memcpy(block.data() + i, &v, 8);
    }
    const std::size_t count = std::min(block.size(), bytes - done);
    std::fwrite(block.data(), 1, count, out.file);
    done += count;
  }
  if (std::ferror(out.file)) return std::perror(path), 1;
  std::printf("random %s: %zu bytes\n", path, bytes);
  return 0;
}

// The archive's CRC-16 a byte at a time from a table, so that 64 MB take
// a moment rather than seconds.
struct Crc16Table {
  std::uint16_t entry[256];
  Crc16Table() {
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      entry[b] = bench::lzh_crc16(0, &byte, 1);
    }
  }
  std::uint16_t update(std::uint16_t crc, const unsigned char* data, std::size_t size) const {
    for (std::size_t i = 0; i < size; ++i)
      crc = static_cast<std::uint16_t>((crc >> 8) ^ entry[(crc ^ data[i]) & 0xFF]);
    return crc;
  }
};

int write_lzh(const char* path, std::size_t members, std::size_t bytes) {
  Output out(path);
  if (!out.file) return std::perror(path), 1;
  if (bytes > 0xFFFFFFFFu) return usage();
  const Crc16Table crc_table;
  bench::Rng rng(11);
  std::vector<unsigned char> content(bytes + 8);
  for (std::size_t m = 0; m < members; ++m) {
    for (std::size_t i = 0; i < bytes; i += 8) {
      const std::uint64_t v = rng.next();
      std::memcpy(content.data() + i, &v, 8);
    }
    char name[32];
    std::snprintf(name, sizeof name, "M%07zu.DAT", m);
    const auto header = bench::lzh_header(2, name, static_cast<std::uint32_t>(bytes),
                                          crc_table.update(0, content.data(), bytes));
    std::fwrite(header.data(), 1, header.size(), out.file);
    std::fwrite(content.data(), 1, bytes, out.file);
  }
  std::fputc(0, out.file);  // the end mark
  if (std::ferror(out.file)) return std::perror(path), 1;
  std::printf("lzh %s: %zu members of %zu bytes\n", path, members, bytes);
  return 0;
}

// Lines of words from a small vocabulary, cut into members of 4-64 KB each
// behind a 512-byte header block, as an archive of text files looks.
int write_text(const char* path, std::size_t bytes) {
  Output out(path);
  if (!out.file) return std::perror(path), 1;
  static const char* const k_words[] = {"the",    "board", "file",  "log",   "message", "reply",
                                        "upload", "sysop", "night", "modem", "line",    "page",
                                        "of",     "and",   "to",    "a",     "with",    "from"};
  constexpr std::size_t k_word_count = sizeof k_words / sizeof k_words[0];
  bench::Rng rng(11);
  std::string text;
  text.reserve(bytes + 1024);
  std::size_t member_left = 0;
  while (text.size() < bytes) {
    if (member_left == 0) {
      std::string header = "member" + std::to_string(text.size()) + ".txt";
      header.resize(512, '\0');
      text += header;
      member_left = 4096 + rng.below(60 * 1024);
    }
    std::string line;
    const std::size_t words = 4 + rng.below(10);
    for (std::size_t w = 0; w < words; ++w) {
      line += (w ? " " : "") + std::string(k_words[rng.below(k_word_count)]);
    }
    line += "\r\n";
    text += line;
    member_left = line.size() >= member_left ? 0 : member_left - line.size();
  }
  std::fwrite(text.data(), 1, bytes, out.file);
  if (std::ferror(out.file)) return std::perror(path), 1;
  std::printf("text %s: %zu bytes\n", path, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string what = argv[1];
  if (what == "log" && argc == 5) {
    return write_log(argv[2], std::strtoull(argv[3], nullptr, 10),
                     std::strtoull(argv[4], nullptr, 10));
  }
  if (what == "small" && argc == 3) return write_small(argv[2]);
  if (what == "random" && argc == 4)
    return write_random(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (what == "lzh" && argc == 5) {
    return write_lzh(argv[2], std::strtoull(argv[3], nullptr, 10),
                     std::strtoull(argv[4], nullptr, 10));
  }
  if (what == "text" && argc == 4) return write_text(argv[2], std::strtoull(argv[3], nullptr, 10));
  return usage();
}
