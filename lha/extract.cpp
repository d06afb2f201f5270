#include "lha/extract.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "lha/buffered_archive_bytes.h"
#include "lha/macbinary.h"
#include "lha/member_data.h"
#include "lha/member_decoder.h"
#include "lha/member_output.h"
#include "lzh/lzh_members.h"
#include "names/paths.h"
#include "platform/files.h"
#include "platform/random_access_file.h"

namespace lha {
namespace {

constexpr std::size_t k_chunk = 256 * 1024;
constexpr unsigned char k_macintosh_os_id = 'm';

// A base name that names a file right in the target directory.
bool is_safe_base_name(std::string_view base) {
  return names::names_a_file(base) && base.find('/') == std::string_view::npos;
}

std::string member_problem(const lzh::LzhMember& member, const std::string& what) {
  return "member \"" + member.name + "\": " + what;
}

// Everything one extraction shares: the archive, read by one descriptor
// from its start to its end, and the buffer every member passes through.
class Extraction {
 public:
  Extraction(lzh::ArchiveBytes& bytes, const std::string& directory,
             std::optional<platform::FileIdentity> archive_file, ExtractReport& report)
      : m_bytes(bytes),
        m_directory(directory),
        m_archive_file(archive_file),
        m_report(report),
        m_chunk(k_chunk) {}

  void member(const lzh::LzhMember& member) {
    const std::string base(names::base_name(member.name));
    if (!is_safe_base_name(base)) {
      m_report.problems.push_back(member_problem(member, "no file name of its own, skipped"));
      return;
    }
    const std::string target = m_directory + base;
    // A member named like the archive itself would take its place while it
    // is still being read (and before vexlo reads its member names).
    if (m_archive_file && platform::identity_of(target, false) == m_archive_file) {
      m_report.problems.push_back(
          member_problem(member, "would replace the archive itself, skipped"));
      return;
    }
    const auto data = read_member_data(m_bytes, member);
    if (!data) {
      m_report.problems.push_back(member_problem(member, "its header cannot be read"));
      return;
    }
    auto decoder =
        MemberDecoder::open(m_bytes, member.method, data->offset, data->size, data->length);
    if (!decoder) {
      m_report.problems.push_back(
          member_problem(member, "method " + member.method + " cannot be decompressed"));
      return;
    }
    std::string problem;
    if (write_member(*decoder, *data, base, target, problem)) {
      ++m_report.extracted;
    } else {
      m_report.problems.push_back(member_problem(member, problem));
    }
  }

 private:
  static constexpr std::uint64_t k_everything = std::numeric_limits<std::uint64_t>::max();

  // For a Macintosh member, the first 128 decompressed bytes decide whether
  // a MacBinary header is to be taken off: then the file is its fork alone,
  // without the header and the padding, and the fork's length is returned.
  // Otherwise everything is the file, and the `got` bytes read so far are
  // still to be written from the buffer.
  std::uint64_t take_macbinary_header(MemberDecoder& decoder, const MemberData& data,
                                      std::string_view base, std::size_t& got) {
    if (data.os_id != k_macintosh_os_id || data.length < k_macbinary_header_size) {
      return k_everything;
    }
    while (got < k_macbinary_header_size) {
      const std::size_t n = decoder.read(m_chunk.data() + got, k_macbinary_header_size - got);
      if (n == 0) return k_everything;
      got += n;
    }
    const auto fork = macbinary_file_length(std::span<const unsigned char, k_macbinary_header_size>(
                                                m_chunk.data(), k_macbinary_header_size),
                                            base, data.length, data.mtime);
    if (!fork) return k_everything;
    got = 0;
    return *fork;
  }

  // Decompresses the member into a temporary file and puts it in place as
  // `target` once the library has verified its length and CRC.
  bool write_member(MemberDecoder& decoder, const MemberData& data, const std::string& base,
                    const std::string& target, std::string& problem) {
    auto output = MemberOutput::create(m_directory, problem);
    if (!output) return false;
    std::size_t got = 0;
    std::uint64_t keep = take_macbinary_header(decoder, data, base, got);
    do {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(got, keep));
      if (n > 0 && !output->write({m_chunk.data(), n}, problem)) return false;
      if (keep != k_everything) keep -= n;
    } while ((got = decoder.read(m_chunk.data(), m_chunk.size())) > 0);
    if (!decoder.verified(data.crc)) {
      problem = decoder.decompressed() != data.length
                    ? "data cut short or damaged (" + std::to_string(decoder.decompressed()) +
                          " of " + std::to_string(data.length) + " bytes)"
                    : "CRC error";
      return false;
    }
    return output->commit(target, data.mtime, problem);
  }

  lzh::ArchiveBytes& m_bytes;
  const std::string& m_directory;
  std::optional<platform::FileIdentity> m_archive_file;
  ExtractReport& m_report;
  std::vector<unsigned char> m_chunk;
};

}  // namespace

ExtractReport extract_archive(const std::string& archive, const std::string& directory) {
  ExtractReport report;
  try {
    const auto file = platform::RandomAccessFile::open(archive);
    if (!file) {
      report.problems.push_back("cannot open the archive (missing, unreadable or no regular file)");
      return report;
    }
    if (file->size() == 0) {
      report.problems.push_back("the file is empty: it is no archive");
      return report;
    }
    BufferedArchiveBytes bytes(*file);
    Extraction extraction(bytes, directory, platform::identity_of(archive, true), report);
    lzh::LzhMemberWalk walk(bytes);
    lzh::LzhMember member;
    lzh::LzhStep step;
    while ((step = walk.next(member)) == lzh::LzhStep::member) extraction.member(member);
    if (step == lzh::LzhStep::stop) {
      report.problems.push_back("damaged or cut short at offset " + std::to_string(walk.offset()));
    } else if (walk.offset() == file->size()) {
      report.warnings.push_back("the archive ends without its end mark (it may be cut short)");
    }
  } catch (const std::bad_alloc&) {
    report.problems.push_back("out of memory");
  }
  return report;
}

}  // namespace lha
