#include "lha/extract.h"

#include <new>
#include <string_view>

#include "lha/crc16.h"
#include "lha/lhasa_reader.h"
#include "lha/member_output.h"
#include "opener/lzh_members.h"
#include "opener/paths.h"
#include "opener/platform/files.h"
#include "opener/platform/random_access_file.h"

namespace vexlo::lha {
namespace {

constexpr std::size_t k_chunk = 64 * 1024;

// A base name that names a file right in the target directory.
bool is_safe_base_name(std::string_view base) {
  return names_a_file(base) && base.find('/') == std::string_view::npos;
}

// Decompresses the reader's current member into a temporary file and puts
// it in place as `target` once its length and CRC agree with its header.
bool write_member(LhasaReader& reader, const LhasaHeader& header, const std::string& directory,
                  const std::string& target, std::string& problem) {
  auto output = MemberOutput::create(directory, problem);
  if (!output) return false;
  std::vector<unsigned char> chunk(k_chunk);
  Crc16 crc;
  std::uint64_t length = 0;
  for (std::size_t got; (got = reader.read(chunk.data(), chunk.size())) > 0;) {
    const std::span<const unsigned char> bytes(chunk.data(), got);
    if (!output->write(bytes)) {
      problem = "cannot write";
      return false;
    }
    crc.update(bytes);
    length += got;
  }
  if (length != header.length) {
    problem = "data cut short or damaged (" + std::to_string(length) + " of " +
              std::to_string(header.length) + " bytes)";
    return false;
  }
  if (crc.value() != header.crc) {
    problem = "CRC error";
    return false;
  }
  return output->commit(target, header.timestamp, problem);
}

std::string member_problem(const LzhMember& member, const std::string& what) {
  return "member \"" + member.name + "\": " + what;
}

// One member, read by the library from its header's offset on.
void extract_member(const std::string& archive, const LzhMember& member,
                    const std::string& directory, ExtractReport& report) {
  const std::string base(base_name(member.name));
  if (!is_safe_base_name(base)) {
    report.problems.push_back(member_problem(member, "no file name of its own, skipped"));
    return;
  }
  // A member named like the archive itself would take its place while it is
  // still being read (and before vexlo reads its member names).
  const auto archive_file = identity_of(archive, true);
  if (archive_file && identity_of(directory + base, false) == archive_file) {
    report.problems.push_back(member_problem(member, "would replace the archive itself, skipped"));
    return;
  }
  auto reader = LhasaReader::open(archive, member.header_offset);
  LhasaHeader header;
  if (!reader || !reader->read_header(header)) {
    report.problems.push_back(member_problem(member, "its header cannot be read"));
    return;
  }
  if (header.level != member.level || header.method != member.method) {
    report.problems.push_back(member_problem(member, "its header reads differently"));
    return;
  }
  std::string problem;
  if (write_member(*reader, header, directory, directory + base, problem)) {
    ++report.extracted;
  } else {
    report.problems.push_back(member_problem(member, problem));
  }
}

}  // namespace

ExtractReport extract_archive(const std::string& archive, const std::string& directory) {
  ExtractReport report;
  try {
    const auto file = RandomAccessFile::open(archive);
    if (!file) {
      report.problems.push_back("cannot open the archive");
      return report;
    }
    FileArchiveBytes bytes(*file);
    const LzhListing listing = list_lzh_members(bytes);
    if (listing.ending == LzhStep::stop) {
      report.problems.push_back("damaged or cut short at offset " + std::to_string(listing.offset));
    }
    for (const auto& member : listing.members) extract_member(archive, member, directory, report);
  } catch (const std::bad_alloc&) {
    report.problems.push_back("out of memory");
  }
  return report;
}

}  // namespace vexlo::lha
