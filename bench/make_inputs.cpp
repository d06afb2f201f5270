// Writes the inputs of the whole-process benchmarks, fast and repeatable:
//   make_inputs log PATH MEGABYTES HEADERS   a communications log (see log_generator.h)
//   make_inputs random PATH BYTES            pseudo-random bytes (a binary file to encode)
//   make_inputs text PATH BYTES              an archive of text files: 512-byte member
//                                            headers between lines of words (compressible)
//   make_inputs small PATH                   a short log: a few chat lines, one header line
//   make_inputs lzh PATH MEMBERS BYTES       an LZH archive of MEMBERS stored members of
//                                            BYTES pseudo-random bytes each (as packed
//                                            files are: nothing left to compress)
//   make_inputs terminal IN CLEAN MANGLED    the log IN (an ISH text) as a terminal saved
//                                            it: CLEAN with CR LF line ends, MANGLED the
//                                            same with colour sequences around every line
//                                            and a pager prompt overwritten on every 23rd
//   make_inputs utf8 IN OUT                  the Shift_JIS text IN converted to UTF-8 (code
//                                            page 932's reading), as an editor saves it
// Prints what it wrote on one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "bench/lzh_generator.h"
#include "tests/damage/utf8_codes.h"

namespace {

int usage() {
  std::fputs(
      "usage: make_inputs log PATH MEGABYTES HEADERS | random PATH BYTES | text PATH BYTES\n"
      "       | small PATH | lzh PATH MEMBERS BYTES | terminal IN CLEAN MANGLED | utf8 IN OUT\n",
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

int write_terminal(const char* in_path, const char* clean_path, const char* mangled_path) {
  std::FILE* in = std::fopen(in_path, "rb");
  if (!in) return std::perror(in_path), 1;
  Output clean(clean_path);
  Output mangled(mangled_path);
  if (!clean.file) return std::fclose(in), std::perror(clean_path), 1;
  if (!mangled.file) return std::fclose(in), std::perror(mangled_path), 1;
  static const char* const k_colours[] = {"\x1B[0;33m", "\x1B[1;32m", "\x1B[0;36m"};
  std::vector<char> buffer(1 << 16);
  std::string line;
  std::string out_clean;
  std::string out_mangled;
  std::size_t lines = 0;
  const auto flush = [&] {
    std::fwrite(out_clean.data(), 1, out_clean.size(), clean.file);
    std::fwrite(out_mangled.data(), 1, out_mangled.size(), mangled.file);
    out_clean.clear();
    out_mangled.clear();
  };
  const auto emit = [&] {
    out_clean += line + "\r\n";
    if (++lines % 23 == 0)
      out_mangled +=
          "-- More --(" + std::to_string(lines % 100) + "%)\r" + std::string(15, ' ') + "\r";
    out_mangled += k_colours[lines % 3] + line + "\x1B[0m\x1B[K\r\n";
    line.clear();
    if (out_mangled.size() > (1 << 20)) flush();
  };
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        emit();
      } else {
        line += buffer[i];
      }
    }
  }
  if (!line.empty()) emit();
  flush();
  std::fclose(in);
  if (std::ferror(clean.file) || std::ferror(mangled.file)) return std::perror(mangled_path), 1;
  std::printf("terminal %s, %s: %zu lines\n", clean_path, mangled_path, lines);
  return 0;
}

int write_utf8(const char* in_path, const char* out_path) {
  std::FILE* in = std::fopen(in_path, "rb");
  if (!in) return std::perror(in_path), 1;
  Output out(out_path);
  if (!out.file) return std::fclose(in), std::perror(out_path), 1;
  std::vector<char> buffer(1 << 20);
  std::string carried;  // a lead byte held back from the end of a read
  std::size_t bytes = 0;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
    std::string text = carried + std::string(buffer.data(), got);
    carried.clear();
    std::size_t cut = text.size();
    // A lead byte at the end waits for its trail byte.
    std::size_t i = 0;
    while (i < text.size()) {
      const auto c = static_cast<unsigned char>(text[i]);
      const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
      if (lead && i + 1 == text.size()) {
        cut = i;
        break;
      }
      i += lead ? 2 : 1;
    }
    carried = text.substr(cut);
    const std::string converted =
        damage::to_utf8(std::string_view(text).substr(0, cut), damage::Utf8Reading::cp932);
    std::fwrite(converted.data(), 1, converted.size(), out.file);
    bytes += converted.size();
  }
  const std::string rest = damage::to_utf8(carried, damage::Utf8Reading::cp932);
  std::fwrite(rest.data(), 1, rest.size(), out.file);
  std::fclose(in);
  if (std::ferror(out.file)) return std::perror(out_path), 1;
  std::printf("utf8 %s: %zu bytes\n", out_path, bytes + rest.size());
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
  if (what == "terminal" && argc == 5) return write_terminal(argv[2], argv[3], argv[4]);
  if (what == "utf8" && argc == 4) return write_utf8(argv[2], argv[3]);
  return usage();
}
