#include "ish/encode/encode_command.h"

#include <limits>

#include "ish/encode/encoder.h"
#include "ish/file_names.h"
#include "ishformat/file_header.h"
#include "names/paths.h"

namespace ish {

namespace {

// The ISH text names the file in Shift-JIS, as the header does: a name of
// the host that has none keeps its own bytes, cut between its characters.
EncodeSettings settings_for(const std::string& path, const InputBytes& input, Mode mode,
                            Host& host) {
  EncodeSettings s;
  s.mode = mode;
  const std::string_view name = names::base_name(path);
  if (std::optional<std::string> sjis = host.header_name(name)) {
    s.display_name = std::move(*sjis);
    s.short_name = short_name_for(s.display_name);
  } else {
    s.display_name = std::string(name);
    s.short_name = short_name_for(s.display_name, NameBytes::utf8);
  }
  if (input.modified) s.stamp = stamp_for(*input.modified);
  return s;
}

// The name a file encoded with `settings` is restored under: what the
// header's 8+3 fields make of its name.
std::string restored_name(const EncodeSettings& settings) {
  FileHeader header;
  header.base = settings.short_name.base;
  header.extension = settings.short_name.extension;
  return header_file_name(header);
}

// Says so when the file will not come back under its own name.
void note_short_name(const std::string& path, const EncodeSettings& settings, Host& host) {
  const std::string restored = restored_name(settings);
  if (restored == settings.display_name) return;
  host.err().write("ish: " + path + " will be restored as " + host.shown(restored) +
                   " (an ISH header holds an 8+3 name)\n");
}

// Says so when the file became shorter while it was read: what was
// encoded of it is not the file.
bool read_whole(const std::string& path, InputBytes& input, Host& host) {
  if (!input.cut_short()) return true;
  host.err().write("ish: " + path +
                   " became shorter while it was read: what was written of it is not the file\n");
  return false;
}

bool write_volumes(const std::string& path, InputBytes& input, const EncodeSettings& settings,
                   std::uint64_t max_lines, platform::ExistingFiles existing, Host& host) {
  const auto data = input.bytes();
  const auto volume_size = volume_size_for(settings.mode, data.size(), max_lines);
  if (!volume_size) {
    host.err().write("ish: volumes of " + std::to_string(max_lines) +
                     " lines cannot hold any data\n");
    return false;
  }
  const std::uint32_t count = volumes_for(data.size(), *volume_size);
  const std::string directory = path.substr(0, path.size() - names::base_name(path).size());
  std::string error;
  const auto store = host.open_store(directory, existing, error);
  if (!store) {
    host.err().write("ish: " + error + "\n");
    return false;
  }
  for (std::uint32_t v = 1; v <= count; ++v) {
    StringSink text;
    encode_volume(data, *volume_size, v, settings, text);
    if (!read_whole(path, input, host)) return false;
    const std::string name(names::base_name(volume_file_name(path, v)));
    const auto& bytes = text.text();
    const StoreResult stored =
        store->store(name, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                     std::nullopt, error);
    if (stored == StoreResult::name_taken) {
      host.err().write("ish: " + directory + name +
                       " is already there and was kept: remove it first, or use -o to replace "
                       "it\n");
      return false;
    }
    if (stored != StoreResult::stored) {
      host.err().write("ish: cannot write " + directory + name + ": " + error + "\n");
      return false;
    }
    host.out().write(directory + name + "\n");
  }
  return true;
}

}  // namespace

std::string volume_file_name(std::string_view path, std::uint32_t volume) {
  const std::string_view base = names::base_name(path);
  const std::size_t dot = base.rfind('.');
  const std::size_t cut =
      dot == std::string_view::npos || dot == 0 ? path.size() : path.size() - base.size() + dot;
  const std::string number = std::to_string(volume);
  return std::string(path.substr(0, cut)) + ".i" + (number.size() < 2 ? "0" : "") + number;
}

int run_encode(const EncodeRequest& request, Host& host) {
  bool all_well = true;
  for (const std::string& path : request.files) {
    std::string error;
    const auto input = host.read_input(path, error);
    if (!input) {
      host.err().write("ish: cannot read " + path + ": " + error + "\n");
      all_well = false;
      continue;
    }
    const auto data = input->bytes();
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
      host.err().write("ish: " + path + " is too large for an ISH header (4 GB at most)\n");
      all_well = false;
      continue;
    }
    const EncodeSettings settings = settings_for(path, *input, request.mode, host);
    note_short_name(path, settings, host);
    if (request.volume_lines) {
      all_well =
          write_volumes(path, *input, settings, *request.volume_lines, request.existing, host) &&
          all_well;
    } else {
      encode_file(data, settings, host.out(), [&input](std::size_t end) { input->done_with(end); });
      all_well = read_whole(path, *input, host) && all_well;
    }
  }
  if (!host.out().good()) {
    host.err().write("ish: cannot write standard output\n");
    all_well = false;
  }
  return all_well ? 0 : 1;
}

}  // namespace ish
