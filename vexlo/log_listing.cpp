#include "vexlo/log_listing.h"

#include <algorithm>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "ishformat/file_header.h"
#include "names/paths.h"
#include "names/sjis.h"
#include "platform/files.h"
#include "platform/path_rules.h"
#include "platform/random_access_file.h"
#include "vexlo/archive_expand.h"
#include "vexlo/command_hints.h"
#include "vexlo/command_select.h"
#include "vexlo/configuration.h"
#include "vexlo/extraction.h"
#include "vexlo/host/console.h"
#include "vexlo/ish_header.h"
#include "vexlo/run.h"
#include "vexlo/run_program.h"
#include "vexlo/run_sequence.h"
#include "vexlo/work_path.h"

namespace vexlo {

namespace {

constexpr std::string_view k_list_usage = "usage: vexlo --list LOGFILE [WORKDIR]\n";

// A carried file as the log's header announced it.
struct Announced {
  std::string name;
  std::uint32_t size = 0;
};

// The volumes of one multi-volume file that the log holds headers of.
struct VolumeSet {
  ish::FileHeader first;  // the header of the first of them in the log
  std::set<unsigned> numbers;

  bool same_file(const ish::FileHeader& h) const {
    return h.base == first.base && h.extension == first.extension && h.size == first.size &&
           h.volume_size == first.volume_size && h.whole_crc16 == first.whole_crc16 &&
           h.whole_crc32 == first.whole_crc32;
  }
};

// Notes the volume that `line` is a header of, if it is one.
void note_volume(std::string_view line, std::vector<VolumeSet>& sets) {
  const std::optional<ish::HeaderLine> header = ish::parse_header_line(line);
  if (!header || header->header.volume == 0 || header->header.volume_size == 0) return;
  for (VolumeSet& set : sets) {
    if (set.same_file(header->header)) {
      set.numbers.insert(header->header.volume);
      return;
    }
  }
  sets.push_back({header->header, {header->header.volume}});
}

// The files that the log's header lines announce, as a run's scan accepts
// them; none when the log does not open (with the reason in `why`). The
// volumes of multi-volume files go to `volumes`.
std::optional<std::vector<Announced>> read_announced(const std::string& log, std::string& why,
                                                     std::vector<VolumeSet>& volumes) {
  platform::Result<platform::InputFile> file = platform::InputFile::open(log);
  if (!file) {
    why = file.error();
    return std::nullopt;
  }
  std::vector<Announced> files;
  IshHeaderDecoder decoder;
  for_each_header_line(*file, [&](std::string_view line) {
    if (auto name = decoder.decode_ish_header_line(line)) {
      files.push_back({std::move(*name), decoder.last_ish_header()->header.size});
    }
    note_volume(line, volumes);
  });
  return files;
}

// The numbers, "2", "2 and 3", "2, 3 and 5", the first ten and "..." after.
std::string numbers_text(const std::vector<unsigned>& numbers) {
  constexpr std::size_t k_listed = 10;
  std::string text;
  const std::size_t shown = std::min(numbers.size(), k_listed);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += (i + 1 == shown && numbers.size() <= k_listed) ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  if (numbers.size() > k_listed) text += " ...";
  return text;
}

// What the run will refuse, told before it: a decoder command line longer
// than a command tail holds, and multi-volume files with volumes missing.
std::vector<std::string> warnings(const std::string& log,
                                  const std::optional<std::string>& work_dir,
                                  const std::vector<VolumeSet>& volumes,
                                  const platform::Console& console) {
  std::vector<std::string> lines;
  const std::vector<std::string> argv = ish_decoder_argv(log, work_dir);
  if (!build_command_tail(argv)) {
    std::size_t length = 0;
    for (std::size_t i = 1; i < argv.size(); ++i) length += 1 + argv[i].size();
    lines.push_back("warning: the run will not start ish: its command line would take " +
                    std::to_string(length) + " characters, and a command line holds " +
                    std::to_string(k_max_command_tail) +
                    ". Run vexlo from the log's directory with a short work directory such as w/.");
  }
  for (const VolumeSet& set : volumes) {
    const unsigned count = static_cast<unsigned>(
        (static_cast<std::uint64_t>(set.first.size) + set.first.volume_size - 1) /
        set.first.volume_size);
    std::vector<unsigned> missing;
    for (unsigned n = 1; n <= count; ++n) {
      if (!set.numbers.count(n)) missing.push_back(n);
    }
    if (missing.empty()) continue;
    lines.push_back("warning: " + console.shown(ish::header_file_name(set.first)) + " comes in " +
                    std::to_string(count) + " volumes, and " +
                    (missing.size() == 1 ? "volume " : "volumes ") + numbers_text(missing) +
                    (missing.size() == 1 ? " is" : " are") +
                    " not in this log, so the run cannot restore it. Give all the logs that "
                    "carry it at once: " +
                    std::string(joined_logs_advice()));
  }
  return lines;
}

// What becomes of the file, as its deletion policy says.
std::string deletion_text(std::uint16_t options) {
  switch (deletion_policy(options)) {
    case 2:
      return "the file is deleted when the command ends with exit status 0";
    case 3:
      return "the file is deleted when the command ends with an exit status from 0 to 127";
    default:
      return "the file is kept";
  }
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// What the run would do with the file of `entry`: the rule and command,
// the pause, the key and the deletion policy.
std::string handling(FileEntry entry, Run& run) {
  if (!names::names_a_file(entry.name)) return "names no file: nothing runs for it";
  const CommandRule* rule = fitting_rule(run.active_rules, entry.name);
  if (!rule) return "no rule fits: nothing runs; the file is kept";
  std::vector<std::string> command;
  const bool runs = select_command(run, entry, command);
  std::string text = "rule \"" + names::lower_cased(rule->pattern) + "\" (line " +
                     std::to_string(rule->line) + "): ";
  if (!runs) return text + "nothing runs (option bit 0 clear); the file is kept";
  text += joined(command);
  if (!(entry.options & OPT_WAIT)) {
    text += " (run in vexlo's place: vexlo ends with its exit status; option bit 2 clear)";
  }
  // A pause comes only from an instruction file's wait value, and then in
  // place of the key wait.
  text += (entry.options & OPT_PAUSE) ? "; pauses: for as long as an instruction file says"
                                      : "; pauses: no";
  text += std::string("; waits for a key: ") + ((entry.options & OPT_HIT_KEY) ? "yes" : "no");
  return text + "; " + deletion_text(entry.options);
}

// Lists the files of the run that the log would make.
class Listing {
 public:
  explicit Listing(Run& run) : m_run(run) {}

  void file(const Announced& file) {
    const FileEntry entry{file.name};
    std::string line =
        m_run.console.shown(file.name) + "  " + std::to_string(file.size) + " bytes  ";
    if (names::names_a_file(file.name) && names::extension_begins_with(file.name, "lzh")) {
      line += "an LZH archive: expanded with lha, its members take its place";
      write(line);
      members(entry);
      return;
    }
    line += handling(entry, m_run);
    if (names::extension_begins_with(file.name, "vxl")) {
      line += "; an instruction file: its list may replace the files to handle";
    }
    write(line);
  }

 private:
  // The members of an archive that is in the work directory already.
  void members(const FileEntry& archive) {
    const std::string path =
        work_path(archive.name, m_run.work_dir.value_or(""), m_run.file_names());
    const std::optional<platform::RandomAccessFile> file = platform::RandomAccessFile::open(path);
    if (!file) {
      write("  its members are known once it is restored (it is not at " + path + ")");
      return;
    }
    const FileList members = archive_members(*file);
    if (members.empty()) write("  no member could be read from " + path);
    for (const FileEntry& member : members) {
      write("  " + m_run.console.shown(member.name) + "  " + handling(member, m_run));
    }
  }

  void write(const std::string& line) { m_run.console.write_host_line(line); }

  Run& m_run;
};

std::string configuration_of(const Host& host) {
  return host.configuration.empty() ? names::replace_extension(host.program_path, "cfg")
                                    : host.configuration;
}

}  // namespace

bool is_list_request(std::span<const std::string> args) {
  return args.size() >= 2 && args.size() <= 4 && args[1] == "--list";
}

int list_log(std::span<const std::string> args, Host& host) {
  platform::Console& console = host.console;
  if (args.size() < 3) {
    console.write_host(k_list_usage);
    return 0;
  }
  try {
    std::string log = args[2];
    if (log == "-") {
      platform::Result<std::string> copy = host.copy_input();
      if (!copy) {
        console.report("cannot read the log from standard input: " + copy.error());
        return 0x40;
      }
      log = std::move(copy).value();
    }
    std::optional<std::string> work_dir;
    if (args.size() == 4) {
      work_dir = names::work_prefix(args[3], platform::is_directory(args[3]),
                                    platform::host_path_rules().directory_separator);
    }
    std::string why;
    std::vector<VolumeSet> volumes;
    const std::optional<std::vector<Announced>> files = read_announced(log, why, volumes);
    if (!files) {
      console.report("cannot open the log " + args[2] + ": " + why);
      return 0x40;
    }
    // The run that the log would make, up to its commands: nothing of it
    // is started, and its status is not the listing's.
    Run run(host, configuration_of(host), log, std::move(work_dir), {});
    const RuleCounts counts = read_configuration(run);
    std::string head =
        args[2] + ": " + std::to_string(files->size()) + (files->size() == 1 ? " file" : " files");
    head += counts.first > 0 ? ", handled by the rules of " + run.configuration
                             : ", and no rule to handle them (" + run.configuration + ")";
    console.write_host_line(head);
    Listing listing(run);
    for (const Announced& file : *files) listing.file(file);
    for (const std::string& line : warnings(log, run.work_dir, volumes, console))
      console.write_host(line + "\n");
    return 0;
  } catch (const std::bad_alloc&) {
    console.report("memory ran out while listing the log");
    return 0x80;
  }
}

}  // namespace vexlo
