#include "lha/extract.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <string_view>

#include "lha/buffered_archive_bytes.h"
#include "lha/macbinary.h"
#include "lha/member_data.h"
#include "lha/member_decoder.h"
#include "lha/member_output.h"
#include "lzh/lzh_members.h"
#include "names/paths.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/random_access_file.h"

namespace lha {
namespace {

constexpr std::size_t k_chunk = 256 * 1024;
constexpr unsigned char k_macintosh_os_id = 'm';

lzhdecode::MemberHeader header_of(const lzh::LzhMember& member) {
  return {member.level, member.os_id};
}

// The method as the member's lines name it: LHARK's "-lh7-" is told by
// its header alone, so a line about it says how it was read.
std::string shown_method(const lzh::LzhMember& member) {
  if (lzhdecode::is_lhark_lh7(member.method, header_of(member))) {
    return member.method + " (read as LHARK's: level 1, OS id 0x20)";
  }
  return member.method;
}

// A base name that names a file right in the target directory.
bool is_safe_base_name(std::string_view base) {
  return names::names_a_file(base) && base.find('/') == std::string_view::npos;
}

std::string member_problem(const lzh::LzhMember& member, const std::string& what) {
  return "member \"" + member.name + "\": " + what;
}

// `name` with the letters A-Z in upper case.
std::string folded(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// The directory of the plain prefix `directory` as a user reads it.
std::string shown_directory(const std::string& directory) {
  const auto slash = names::find_last_separator(directory, "/");
  return slash ? directory.substr(0, *slash + 1) : "the current directory";
}

// Everything one extraction shares: the archive, read by one descriptor
// from its start to its end, and the buffer every member passes through.
class Extraction {
 public:
  Extraction(lzh::ArchiveBytes& bytes, const std::string& directory,
             std::optional<platform::FileIdentity> archive_file, platform::ExistingFiles existing,
             const platform::FileNames& file_names, ExtractReport& report)
      : m_bytes(bytes),
        m_directory(directory),
        m_archive_file(archive_file),
        m_file_names(file_names),
        m_placer(existing),
        m_report(report),
        m_chunk(k_chunk) {}

  void member(const lzh::LzhMember& member) {
    const std::string base(names::base_name(member.name));
    if (!is_safe_base_name(base)) {
      m_report.problems.push_back(member_problem(member, "no file name of its own, skipped"));
      return;
    }
    // Every rule works on the stored name; the file gets the name the host
    // writes for it.
    const std::string target = m_directory + m_file_names.on_disk(base);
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
    auto decoder = MemberDecoder::open(m_bytes, member.method, data->offset, data->size,
                                       data->length, header_of(member));
    if (!decoder) {
      m_report.problems.push_back(
          member_problem(member, "method " + member.method + " cannot be decompressed"));
      return;
    }
    std::string problem;
    switch (write_member(*decoder, *data, base, target, shown_method(member), problem)) {
      case platform::Placement::placed:
        ++m_report.extracted;
        m_written.insert(folded(base));
        return;
      case platform::Placement::name_taken:
        m_report.problems.push_back(taken(member, base));
        return;
      case platform::Placement::failed:
        m_report.problems.push_back(member_problem(member, problem));
        return;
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

  // The problem of a member whose name is taken: by an earlier member (a
  // file system that ignores case counts names that differ in case alone
  // as one) or by what was there before.
  std::string taken(const lzh::LzhMember& member, const std::string& base) const {
    const std::string where = shown_directory(m_directory);
    if (m_written.count(folded(base))) {
      return member_problem(member, base +
                                        " was written from an earlier member of that name "
                                        "in " +
                                        where + ", which was kept");
    }
    // The same words whether vexlo started lha or a person did: the line
    // names no option, since vexlo's user has none to give (-o is in --help).
    return base + " is already in " + where + " and was kept: use an empty work directory";
  }

  // Decompresses the member into a temporary file and puts it in place as
  // `target` once the decoder has verified its length and CRC.
  platform::Placement write_member(MemberDecoder& decoder, const MemberData& data,
                                   const std::string& base, const std::string& target,
                                   const std::string& method, std::string& problem) {
    auto output = MemberOutput::create(m_directory, problem);
    if (!output) return platform::Placement::failed;
    std::size_t got = 0;
    std::uint64_t keep = take_macbinary_header(decoder, data, base, got);
    do {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(got, keep));
      if (n > 0 && !output->write({m_chunk.data(), n}, problem)) return platform::Placement::failed;
      if (keep != k_everything) keep -= n;
    } while ((got = decoder.read(m_chunk.data(), m_chunk.size())) > 0);
    if (!decoder.verified(data.crc)) {
      problem = decoder.decompressed() != data.length
                    ? method + " data cut short or damaged (" +
                          std::to_string(decoder.decompressed()) + " of " +
                          std::to_string(data.length) + " bytes)"
                    : method + " data: CRC error";
      return platform::Placement::failed;
    }
    return output->commit(target, data.mtime, m_placer, problem);
  }

  lzh::ArchiveBytes& m_bytes;
  const std::string& m_directory;
  std::optional<platform::FileIdentity> m_archive_file;
  const platform::FileNames& m_file_names;
  platform::FilePlacer m_placer;
  std::set<std::string> m_written;  // base names written, A-Z in upper case
  ExtractReport& m_report;
  std::vector<unsigned char> m_chunk;
};

}  // namespace

ExtractReport extract_archive(const std::string& archive, const std::string& directory,
                              platform::ExistingFiles existing,
                              const platform::FileNames& file_names) {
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
    Extraction extraction(bytes, directory, platform::identity_of(archive, true), existing,
                          file_names, report);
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
