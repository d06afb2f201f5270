#include "qorvet/qorvet_run.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "qorvet/default_extension.h"
#include "qorvet/messages.h"
#include "qorvet/ray_listing.h"
#include "qorvet/usage_text.h"

namespace qorvet {

namespace {

inline constexpr std::string_view k_ray_extension = "ray";

void write_line(Console& console, std::string_view text) {
  console.write(text);
  console.write(msg::k_crlf);
}

int out_of_memory(Console& console) {
  write_line(console, msg::k_no_memory);
  return k_exit_failure;
}

int check_ray_file(std::string_view typed, RayFiles& files, Console& console) {
  const std::optional<std::string> name = add_default_extension(typed, k_ray_extension);
  if (!name) return out_of_memory(console);
  std::string why;
  const std::unique_ptr<RaySource> source = files.open(*name, why);
  if (!source) {
    console.write_host(*name);
    write_line(console, msg::k_cannot_open);
    console.report("cannot open the ray file " + *name + ": " + why);
    return k_exit_failure;
  }
  console.write(msg::k_check);
  console.write_host(typed);
  console.write(msg::k_crlf);

  const std::optional<std::vector<unsigned char>> bytes = read_ray_bytes(*source);
  if (!bytes) return out_of_memory(console);
  const RayListing listing = list_ray_file(*bytes);
  if (listing.outcome == RayOutcome::out_of_memory) return out_of_memory(console);
  console.write(listing.text);
  return listing.outcome == RayOutcome::complete ? k_exit_listed : k_exit_failure;
}

}  // namespace

int run_qorvet(std::span<const char* const> args, RayFiles& files, Console& console) {
  if (const std::optional<std::string> text = info_text(args)) {
    console.write(*text);
    return k_exit_info;
  }
  console.write(msg::k_banner);
  if (args.size() < 2 || args[1] == nullptr) {
    write_line(console, msg::k_usage);
    return k_exit_usage;
  }
  try {
    return check_ray_file(args[1], files, console);
  } catch (const std::bad_alloc&) {
    // Opening the file is the one step that can still run out of memory.
    return out_of_memory(console);
  }
}

}  // namespace qorvet
