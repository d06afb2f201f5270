#include "vexlo/ish_header.h"

namespace vexlo {

namespace {

// The first characters of the header lines that vexlo lists files for.
constexpr std::string_view k_accepted_forms = "!#";
// The highest volume number of a header vexlo lists.
constexpr unsigned k_highest_volume = 1;

}  // namespace

std::optional<std::string> IshHeaderDecoder::decode_ish_header_line(std::string_view line) {
  if (line.empty() || k_accepted_forms.find(line[0]) == std::string_view::npos) return std::nullopt;
  std::optional<ish::HeaderLine> header = ish::parse_header_line(line);
  if (!header || header->header.volume > k_highest_volume) return std::nullopt;
  // A repeat has the same record (same_record()) as a header accepted before.
  if (!m_accepted.emplace(header->record_size, header->record).second) return std::nullopt;
  m_last = std::move(header);
  return ish::header_file_name(m_last->header);
}

}  // namespace vexlo
