// The reference extractor of the differential tests, over Debian's
// liblhasa: "reference_extract ARCHIVE DIR" writes every file member of
// ARCHIVE into DIR under its base name and prints one line per member,
// "ok NAME" when the library reports it intact, "bad NAME" when not.
// Exit status 0 when it could read the archive at all.

#include <lhasa.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: reference_extract ARCHIVE DIR\n", stderr);
    return 2;
  }
  LHAInputStream* stream = lha_input_stream_from(argv[1]);
  if (!stream) return 1;
  LHAReader* reader = lha_reader_new(stream);
  if (!reader) return 1;
  for (LHAFileHeader* header; (header = lha_reader_next_file(reader)) != nullptr;) {
    if (std::strcmp(header->compress_method, "-lhd-") == 0 || !header->filename) continue;
    std::string name = header->filename;
    const auto cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    std::string path = std::string(argv[2]) + name;
    const int ok = lha_reader_extract(reader, path.data(), nullptr, nullptr);
    std::printf("%s %s\n", ok ? "ok" : "bad", name.c_str());
  }
  lha_reader_free(reader);
  lha_input_stream_free(stream);
  return 0;
}
