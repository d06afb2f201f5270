#include "lha/lhasa_reader.h"

#include <lhasa.h>
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace vexlo::lha {

struct LhasaReader::Handles {
  std::FILE* file = nullptr;
  LHAInputStream* stream = nullptr;
  LHAReader* reader = nullptr;
  ~Handles() {
    if (reader) lha_reader_free(reader);
    if (stream) lha_input_stream_free(stream);
    if (file) std::fclose(file);
  }
};

LhasaReader::LhasaReader(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}
LhasaReader::~LhasaReader() = default;

std::unique_ptr<LhasaReader> LhasaReader::open(const std::string& path, std::uint64_t offset) {
  auto handles = std::make_unique<Handles>();
  handles->file = std::fopen(path.c_str(), "rbe");
  if (!handles->file) return nullptr;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      ::fseeko(handles->file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    return nullptr;
  }
  handles->stream = lha_input_stream_from_FILE(handles->file);
  if (!handles->stream) return nullptr;
  handles->reader = lha_reader_new(handles->stream);
  if (!handles->reader) return nullptr;
  // Directories are never extracted here; the plain policy keeps the
  // library from handing any entry out twice.
  lha_reader_set_dir_policy(handles->reader, LHA_READER_DIR_PLAIN);
  return std::unique_ptr<LhasaReader>(new LhasaReader(std::move(handles)));
}

bool LhasaReader::read_header(LhasaHeader& header) {
  const LHAFileHeader* raw = lha_reader_next_file(m_handles->reader);
  if (!raw) return false;
  header.level = raw->header_level;
  header.method.assign(raw->compress_method,
                       strnlen(raw->compress_method, sizeof raw->compress_method));
  header.length = raw->length;
  header.crc = raw->crc;
  header.timestamp = raw->timestamp;
  return true;
}

std::size_t LhasaReader::read(unsigned char* into, std::size_t size) {
  return lha_reader_read(m_handles->reader, into, size);
}

}  // namespace vexlo::lha
