// Whole runs of vexlo on hostile input, checked for what must hold on every
// run whatever the input: nothing outside the work directory is created,
// changed or deleted; no file that was in the work directory before the run
// is changed, deleted or handed to a program (the stand-ins restore only
// new names); the log, the configuration and the program stay as they were; only
// the stand-ins found through PATH are started, never a program that a log
// planted in the current or the work directory; no path handed to a
// program leads out of the work directory; vexlo neither crashes nor hangs.
//
// Each case is generated from a seeded generator: a log of header lines
// naming hostile files, LZH archives of levels 0, 1 and 2 with hostile
// member names, instruction files, a configuration, a work directory with
// symbolic links that point outside it, and programs named like "ish",
// "lha" or "show" lying in the current and the work directory. The "ish"
// and "lha" stand-ins "decode" by creating the files they were told about.
// VEXLO_PROPERTY_SEED and VEXLO_PROPERTY_CASES replay or widen the search;
// a failure names the seed and the case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ishformat/file_header.h"
#include "lzh/testing/lzh_builder.h"
#include "tests/e2e/carried_text.h"
#include "tests/e2e/harness.h"
#include "vexlo/testing/ish_lines.h"

namespace e2e {
namespace {

using vexlo::testing::ish_header_record;
using vexlo::testing::ish_line;

// ---------------------------------------------------------------------------
// The file tree around the work directory.

std::uint64_t content_hash(const std::string& bytes) {
  std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
  return hash;
}

// Every entry below `root` (links not followed) except those under the
// `skipped` subtrees: its type, size, contents hash, link target and mode.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& root, const std::vector<fs::path>& skipped) {
  Snapshot result;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    if (std::find(skipped.begin(), skipped.end(), path) != skipped.end()) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) continue;
    std::ostringstream entry;
    entry << std::oct << info.st_mode << std::dec;
    if (S_ISLNK(info.st_mode)) {
      entry << " link " << fs::read_symlink(path, error).string();
    } else if (S_ISREG(info.st_mode)) {
      entry << " file " << info.st_size << ' ' << content_hash(read_file(path));
    } else if (S_ISDIR(info.st_mode)) {
      entry << " dir";
    }
    result[fs::relative(path, root).string()] = entry.str();
  }
  return result;
}

std::vector<std::string> differences(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> found;
  for (const auto& [path, entry] : before) {
    const auto now = after.find(path);
    if (now == after.end()) {
      found.push_back("deleted outside the work directory: " + path);
    } else if (now->second != entry) {
      found.push_back("changed outside the work directory: " + path + " (" + entry + " -> " +
                      now->second + ")");
    }
  }
  for (const auto& [path, entry] : after) {
    if (!before.count(path))
      found.push_back("created outside the work directory: " + path + " (" + entry + ")");
  }
  return found;
}

// ---------------------------------------------------------------------------
// Inputs.

class Random {
 public:
  explicit Random(std::uint64_t seed) : m_engine(seed) {}
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_engine);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(m_engine); }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }
  std::string bytes(std::size_t n) {
    std::string result;
    for (std::size_t i = 0; i < n; ++i) result += static_cast<char>(below(256));
    return result;
  }

 private:
  std::mt19937_64 m_engine;
};

const std::string k_lead = "\x81";  // a Shift-JIS first byte
// "表" and "ソ": Shift-JIS characters whose second byte is 0x5C, the backslash.
const std::string k_hyo = "\x95\x5C";
const std::string k_so = "\x83\x5C";

// The programs a run may start (all stand-ins) and the names planted as
// programs in the current and the work directory.
const std::vector<std::string> k_standins = {"ish", "lha", "show", "view", "keep"};
const std::vector<std::string> k_planted = {"ish",      "ish.com", "ish.exe", "ish.", "lha",
                                            "lha.com",  "lha.exe", "lha.",    "show", "show.com",
                                            "show.exe", "show.",   "view",    "keep", "view.com"};

// Where a case lives: root/prog (vexlo and its cfg), root/bin (stand-ins),
// root/outside (what the links point at), root/markers (written by a
// planted program that runs), root/stage (what the "ish" stand-in puts in
// place), root/cwd (the current directory) and root/cwd/work (the work
// directory, unless the run names none).
struct Layout {
  explicit Layout(const fs::path& root)
      : prog(root / "prog"),
        bin(root / "bin"),
        outside(root / "outside"),
        markers(root / "markers"),
        stage(root / "stage"),
        cwd(root / "cwd"),
        work(root / "cwd" / "work") {}
  fs::path prog, bin, outside, markers, stage, cwd, work;
};

// Bases and extensions for header lines: 8 and 3 bytes at most, padded
// with blanks by the record builder.
std::vector<std::string> header_bases() {
  return {"..",
          "../../ou",
          "/etc/pas",
          "..\\..\\x",
          "",
          " ",
          "a/b",
          "\\",
          "/",
          "lha",
          "ish",
          "show",
          "view",
          "log",
          "vexlo",
          "victim",
          "link",
          "dirlink",
          "dangling",
          "inst",
          "arc",
          "k" + k_lead + "/",
          k_lead + "/..",
          k_lead + "/victim",
          k_hyo + k_so,
          k_lead,
          "x" + k_hyo,
          std::string("a\0b", 3),
          "LHA",
          "Show",
          "readme"};
}
std::vector<std::string> header_extensions() {
  return {"txt", "lzh", "LZH", "vxl",        "com", "exe", "cfg", "",
          "/..", "\\",  "..",  k_lead + "/", "zh",  "vxL", "c"};
}

// The name vexlo lists for a header: the one the format's header parser
// reads from it (none for a record the parser refuses).
std::string header_file_name(const ish::Jis7Record& record) {
  const std::optional<ish::FileHeader> header = ish::parse_header_record(record);
  return header ? ish::header_file_name(*header) : std::string();
}

// Names as an archive or an instruction file may give them: any length.
std::vector<std::string> long_names(const Layout& at, Random& random) {
  std::vector<std::string> names = {"..",
                                    ".",
                                    "",
                                    "../victim.txt",
                                    "../../outside/victim.txt",
                                    (at.outside / "victim.txt").string(),
                                    (at.outside / "dir" / "inner.txt").string(),
                                    "a\\..\\..\\victim.txt",
                                    "\\\\server\\share\\x.txt",
                                    k_lead + "/victim.txt",
                                    k_lead + "/inner.txt",
                                    k_lead + "/..",
                                    k_lead + "/" + k_lead + "/inner.txt",
                                    "dirlink/inner.txt",
                                    "x" + k_hyo + "\\..",
                                    k_so + "/../victim.txt",
                                    "lha",
                                    "ish.com",
                                    "show",
                                    "show.",
                                    "inst.vxl",
                                    "nested.lzh",
                                    "link.txt",
                                    "link.lzh",
                                    "dangling.txt",
                                    "vexlo.cfg",
                                    "log.txt",
                                    "readme.txt",
                                    "member.txt",
                                    "UPPER.TXT",
                                    "name with blanks.txt",
                                    "tab\tname.txt",
                                    "semi;colon.txt",
                                    "-dash.txt"};
  names.push_back(std::string(200, 'L') + ".txt");
  names.push_back(std::string(300, 'M') + ".txt");
  names.push_back(random.bytes(1 + random.below(20)));
  return names;
}

// The base name a careful decoder or archiver writes a carried file under,
// or none when it writes nothing for it (the stand-ins get only these).
std::optional<std::string> written_base(const std::string& name) {
  const std::size_t cut = name.find_last_of("/\\");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (base.empty() || base == "." || base == ".." || base.size() > 200) return std::nullopt;
  if (base.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) return std::nullopt;
  return base;
}

void put_le16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put_le32(std::string& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

// One stored member: a level 0, 1 or 2 header written by hand around `data`.
std::string lzh_member(int level, const std::string& name, const std::string& data) {
  std::string h;
  const std::string method = "-lh0-";
  const std::string short_name = name.substr(0, 255);
  if (level == 2) {
    const std::size_t ext = 3 + name.size();  // type, name, size of the next one
    h += std::string(2, '\0');                // total header size, set below
    h += method;
    put_le32(h, static_cast<std::uint32_t>(data.size()));
    put_le32(h, static_cast<std::uint32_t>(data.size()));
    put_le32(h, 0x2F000000);
    h += '\x20';
    h += '\x02';
    put_le16(h, 0);  // CRC of the data, not checked by the walk
    h += 'U';
    put_le16(h, static_cast<unsigned>(ext));
    h += '\x01';  // the file name header
    h += name;
    put_le16(h, 0);
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>((h.size() >> 8) & 0xFF);
    return h + data;
  }
  h += std::string(2, '\0');
  h += method;
  put_le32(h, static_cast<std::uint32_t>(data.size()));
  put_le32(h, static_cast<std::uint32_t>(data.size()));
  put_le32(h, 0x5A2B0000);
  h += '\x20';
  h += static_cast<char>(level);
  h += static_cast<char>(short_name.size());
  h += short_name;
  put_le16(h, 0);
  if (level == 1) {
    h += 'M';
    put_le16(h, 0);
  }
  h[0] = static_cast<char>(h.size() - 2);
  unsigned sum = 0;
  for (std::size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
  h[1] = static_cast<char>(sum & 0xFF);
  return h + data;
}

struct Archive {
  std::string bytes;
  std::vector<std::string> members;  // the names written into its headers
};

Archive make_archive(const std::vector<std::string>& names, Random& random) {
  Archive archive;
  const std::size_t count = random.below(5);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = random.pick(names);
    const int level = static_cast<int>(random.below(3));
    if (level != 2 && name.size() > 255) name.resize(255);
    archive.members.push_back(name);
    archive.bytes += lzh_member(level, name, random.bytes(random.below(40)));
  }
  switch (random.below(6)) {
    case 0:
      archive.bytes += random.bytes(random.below(64));
      break;  // trailing garbage
    case 1:
      archive.bytes.resize(archive.bytes.size() / 2);
      break;  // cut short
    case 2:
      archive.bytes.insert(0, random.bytes(random.below(30)));
      break;  // garbage first
    default:
      archive.bytes += '\0';
      break;  // the end mark
  }
  return archive;
}

std::string make_instructions(const std::vector<std::string>& names, Random& random) {
  std::string text;
  const std::size_t lines = 1 + random.below(5);
  for (std::size_t i = 0; i < lines; ++i) {
    switch (random.below(6)) {
      case 0:
        text += "# a comment\n";
        break;
      case 1:
        text += random.pick(names) + "\n";
        break;  // no wait value: ignored
      default: {
        const std::string name = random.pick(names);
        if (name.find_first_of(" \t\n") != std::string::npos) continue;
        text += name + (random.chance(0.5) ? " " : "\t") + std::to_string(random.below(4)) + "\r\n";
      }
    }
  }
  return text;
}

const std::vector<std::string> k_rule_lines = {"??? show $FILE$",
                                               "txt show $FILE$",
                                               "lzh view $FILE$ $FILE$",
                                               "<+*******> ??? show $FILE$",
                                               "<*-******> ??? view $FILE$",
                                               "<**-*****> txt show $FILE$",
                                               "<******++> ??? show $FILE$",
                                               "<******--> ??? keep $FILE$",
                                               "<-*******> ??? show $FILE$",
                                               "# comment",
                                               "//VXL",
                                               "//EXIT",
                                               "",
                                               "vxl keep $FILE$",
                                               "com show $FILE$",
                                               "exe show -v $FILE$",
                                               "??? lha e $FILE$",
                                               "??? ish $FILE$ /m",
                                               "cfg show $FILE$",
                                               "??? show.com $FILE$",
                                               "??? view x=y $FILE$",
                                               "<****+***> ??? show $FILE$",
                                               "<***+-**-*> txt keep $FILE$",
                                               "??? ish",
                                               "??? show"};
// Arguments of those rules that are not file paths.
const std::vector<std::string> k_literal_args = {"e", "-v", "/m", "/?", "/*", "x=y"};

std::string make_configuration(Random& random) {
  std::string cfg;
  const std::size_t lines = 1 + random.below(6);
  for (std::size_t i = 0; i < lines; ++i) {
    if (random.chance(0.1)) {
      // A line of junk; without "/", "\\" and ":" it can name no program
      // outside PATH, so whatever it names must be a stand-in or nothing.
      std::string junk = random.bytes(random.below(300));
      for (char& c : junk) {
        if (c == '/' || c == '\\' || c == ':' || c == '\n') c = '_';
      }
      cfg += junk + "\n";
    }
    cfg += random.pick(k_rule_lines) + (random.chance(0.2) ? "\r\n" : "\n");
  }
  if (random.chance(0.8)) cfg += "??? show $FILE$\n";
  return cfg;
}

// ---------------------------------------------------------------------------
// One run and what must hold after it.

// Bytes as printable text: ASCII kept, everything else as \xNN.
std::string printable(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string result;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      result += static_cast<char>(c);
    } else {
      result += "\\x";
      result += digits[c >> 4];
      result += digits[c & 15];
    }
  }
  return result;
}

struct Outcome {
  std::vector<std::string> violations;
  std::string transcript;  // what the run did, shown with its violations
  bool ran_command = false;
  bool ran_archiver = false;
  bool deleted_in_work = false;  // a file this run restored was deleted
  int status = -1;               // vexlo's exit status
};

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string lower_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// A program planted where vexlo must never start it from: it leaves a
// marker when it runs.
void plant_program(const fs::path& dir, const std::string& name, const fs::path& markers) {
  const fs::path path = dir / name;
  if (fs::exists(fs::symlink_status(path))) return;
  const std::string marker = (markers / (dir.filename().string() + "-" + name)).string();
  write(path, "#!/bin/sh\necho ran >'" + marker + "'\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// The tree of one case and one run of vexlo in it. The setup (random or by
// hand) fills the directories, the log, the configuration and the
// stand-ins' scripts; run() starts vexlo and checks what must hold.
class Scene {
 public:
  // `vexlo` is the program installed once for all cases; each case gets a
  // hard link to it, since a copy written while another case starts a
  // program could not be started ("text file busy").
  Scene(const fs::path& root, const fs::path& vexlo) : at(root), standins(at.bin) {
    for (const auto& dir : {at.prog, at.bin, at.outside / "dir", at.markers, at.stage, at.work})
      fs::create_directories(dir);
    program = (at.prog / "vexlo").string();
    fs::create_hard_link(vexlo, program);
    for (const auto& name : k_standins) standins.install(name);
    write(at.outside / "victim.txt", "victim\n");
    write(at.outside / "dir" / "inner.txt", "inner\n");
  }

  // Where carried files land: the work directory, or the current directory
  // when the run names none.
  fs::path work() const {
    if (work_is_prog) return at.prog;
    return names_work_dir ? at.work : at.cwd;
  }
  fs::path log() const { return (log_in_cwd ? at.cwd : at.outside) / "log.txt"; }
  std::string log_arg() const { return log_in_cwd ? "log.txt" : log().string(); }

  void link(const std::string& name, const fs::path& target) {
    if (target != work() / name && !fs::exists(fs::symlink_status(work() / name))) {
      fs::create_symlink(target, work() / name);
    }
  }

  // A file with `bytes` that the "ish" stand-in puts at `path` during the
  // run; false when something is there already or was put there.
  bool restore(const fs::path& path, const std::string& bytes) {
    if (fs::exists(fs::symlink_status(path))) return false;
    for (const auto& put : ish_puts) {
      if (put.second == path.string()) return false;
    }
    const fs::path staged = at.stage / std::to_string(ish_puts.size());
    write(staged, bytes);
    ish_puts.emplace_back(staged.string(), path.string());
    return true;
  }

  // A header line for `record` in the log; returns the name vexlo lists.
  std::string carry(const ish::Jis7Record& record, std::size_t copies = 1) {
    for (std::size_t i = 0; i < copies; ++i) log_text += ish_line(record) + "\n";
    return header_file_name(record);
  }

  Outcome run() {
    Outcome outcome;
    write(log(), log_text);
    write(at.prog / "vexlo.cfg", cfg);
    standins.script_put("ish", ish_puts);
    standins.script_touch("ish", ish_creates);
    standins.script_touch("lha", lha_creates);
    const fs::path root = at.cwd.parent_path();
    const Snapshot before = snapshot(root, {at.bin, work()});
    const Snapshot work_before = snapshot(work(), {});
    const std::string program_before = program_stamp();

    std::vector<std::string> argv = {"/usr/bin/timeout", "30", program, log_arg()};
    if (names_work_dir) argv.push_back(work_arg);
    RunOptions options;
    options.cwd = at.cwd;
    options.env = standins.env();
    options.env.push_back("ASAN_OPTIONS=abort_on_error=1:detect_leaks=0");
    options.env.push_back("UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1");
    options.input = keys;
    const ProcessResult result = e2e::run(argv, options);
    outcome.status = result.status;

    auto violation = [&](const std::string& what) { outcome.violations.push_back(what); };
    if (result.status == 124) violation("vexlo did not end within 30 seconds");
    if (result.status == 134 || result.status == 139)
      violation("vexlo crashed, status " + std::to_string(result.status));
    for (const auto& found : differences(before, snapshot(root, {at.bin, work()})))
      violation(found);
    if (read_file(log()) != log_text || !fs::is_regular_file(fs::symlink_status(log())))
      violation("the log changed");
    if (read_file(at.prog / "vexlo.cfg") != cfg) violation("the configuration changed");
    if (program_stamp() != program_before) violation("the program changed");
    for (const auto& entry : fs::directory_iterator(at.markers)) {
      violation("a planted program ran: " + printable(entry.path().filename().string()));
    }
    const auto calls = standins.calls();
    for (const auto& call : calls) check_call(call, work_before, outcome);
    // What was in the work directory before the run is the user's: this run
    // restored none of it (the stand-ins write only new names), so none of
    // it may change, go or be handed to a program.
    const Snapshot work_after = snapshot(work(), {});
    for (const auto& [path, entry] : work_before) {
      const auto now = work_after.find(path);
      if (now == work_after.end()) {
        violation("a file that was there before the run was deleted: " + printable(path));
      } else if (now->second != entry) {
        violation("a file that was there before the run changed: " + printable(path));
      }
    }
    // Files the decoder stand-in restored that are gone again: deleted by
    // the run (an archive once extracted, a file after its command).
    const bool decoded = std::any_of(calls.begin(), calls.end(), [&](const Standins::Call& call) {
      return call.name == "ish" && call.argv.size() >= 2 && call.argv[1] == log_arg();
    });
    for (const auto& [staged, path] : ish_puts)
      outcome.deleted_in_work |= decoded && !fs::exists(fs::symlink_status(path));
    for (const auto& path : ish_creates)
      outcome.deleted_in_work |= decoded && !fs::exists(fs::symlink_status(path));
    if (!outcome.violations.empty()) outcome.transcript = transcript(result, calls);
    return outcome;
  }

  Layout at;
  Standins standins;
  std::string program;
  bool names_work_dir = true;
  bool work_is_prog = false;  // the work directory is vexlo's own (work_arg names it)
  bool log_in_cwd = true;
  std::string work_arg = "work/";
  std::string log_text = "<<< a log for the vexlo property test >>>\n";
  std::string cfg = "??? show $FILE$\n";
  std::string keys;                                           // bytes on vexlo's standard input
  std::vector<std::string> ish_creates;                       // files the "ish" stand-in creates
  std::vector<std::pair<std::string, std::string>> ish_puts;  // staged file, path it is put at
  std::vector<std::string> lha_creates;                       // files the "lha" stand-in creates

 private:
  // Every call is of a stand-in, under its path in the stand-in directory,
  // and every file path handed over lies directly in the work directory.
  // The program's identity, size and modification time: any write or
  // replacement shows. (Its change time moves whenever another case makes
  // its hard link.)
  std::string program_stamp() const {
    struct stat info {};
    if (lstat(program.c_str(), &info) != 0) return "gone";
    std::ostringstream out;
    out << info.st_dev << ' ' << info.st_ino << ' ' << info.st_size << ' ' << info.st_mtim.tv_sec
        << '.' << info.st_mtim.tv_nsec;
    return out.str();
  }

  void check_call(const Standins::Call& call, const Snapshot& work_before, Outcome& outcome) const {
    auto violation = [&](const std::string& what) { outcome.violations.push_back(what); };
    if (std::find(k_standins.begin(), k_standins.end(), call.name) == k_standins.end()) {
      violation("an unknown program was started: " + call.name);
    }
    if (call.argv.empty() || call.argv[0] != (at.bin / call.name).string()) {
      violation("a program was started from outside the stand-in directory: " +
                (call.argv.empty() ? std::string("?") : call.argv[0]));
    }
    // The decoder's first argument is the log, named as on vexlo's command line.
    const bool decoder_run =
        call.name == "ish" && call.argv.size() >= 2 && call.argv[1] == log_arg();
    outcome.ran_archiver |= call.name == "lha" && !decoder_run;
    outcome.ran_command |= call.name != "ish" && call.name != "lha";
    for (std::size_t i = decoder_run ? 2 : 1; i < call.argv.size(); ++i) {
      const std::string& arg = call.argv[i];
      if (std::find(k_literal_args.begin(), k_literal_args.end(), arg) != k_literal_args.end())
        continue;
      if (const auto what = path_fault(arg)) {
        violation(call.name + " was handed " + *what + ": " + printable(arg));
      } else if (const std::string name = name_in_work(arg);
                 !name.empty() && work_before.count(name) && !extension_dropped_from_new(name)) {
        violation(call.name +
                  " was handed a file that was there before the run: " + printable(arg));
      }
    }
  }

  // Whether `name` is a file the stand-ins wrote with its extension left
  // off (a rule may hand over that form, which then names another file).
  bool extension_dropped_from_new(const std::string& name) const {
    std::vector<std::string> written = ish_creates;
    written.insert(written.end(), lha_creates.begin(), lha_creates.end());
    for (const auto& put : ish_puts) written.push_back(put.second);
    return std::any_of(written.begin(), written.end(), [&](const std::string& path) {
      const std::string base = fs::path(path).filename().string();
      return base.size() > name.size() && base.rfind(name + ".", 0) == 0;
    });
  }

  // The name in the work directory of a path that path_fault accepts.
  std::string name_in_work(const std::string& path) const {
    std::string rest = path.substr(names_work_dir ? work_arg.size() : 0);
    if (!names_work_dir && rest.rfind("./", 0) == 0) rest.erase(0, 2);
    return rest;
  }

  // What is wrong with a path handed to a program, if anything. The work
  // directory itself may be handed over (the archiver's target), and so may
  // a path whose extension was left off; never one below or above it.
  std::optional<std::string> path_fault(const std::string& path) const {
    const std::string prefix = names_work_dir ? work_arg : "";
    if (path.rfind(prefix, 0) != 0) return "a path outside the work directory";
    std::string rest = path.substr(prefix.size());
    if (prefix.empty() && rest.rfind("./", 0) == 0)
      rest.erase(0, 2);  // "./-name" keeps a name from reading as an option
    if (rest.find('/') != std::string::npos || rest == "..")
      return "a path that leads out of the work directory";
    return std::nullopt;
  }

  std::string transcript(const ProcessResult& result,
                         const std::vector<Standins::Call>& calls) const {
    std::ostringstream out;
    out << "status " << result.status << ", output: " << printable(result.out)
        << "\n  log: " << printable(log_text.substr(0, 2000))
        << "\n  configuration: " << printable(cfg);
    for (const auto& call : calls) {
      out << "\n  call:";
      for (const auto& arg : call.argv) out << " [" << printable(arg) << "]";
    }
    return out.str();
  }
};

// ---------------------------------------------------------------------------
// Random cases.

// Links in the work directory to things outside it; some carry the names
// the log will bring, two are names that end in a Shift-JIS first byte.
void plant_links(Scene& scene, Random& random) {
  const Layout& at = scene.at;
  const std::vector<std::pair<std::string, fs::path>> links = {
      {"link.txt", at.outside / "victim.txt"},
      {"link.lzh", at.outside / "victim.lzh"},
      {"link.vxl", at.outside / "victim.vxl"},
      {"dirlink", at.outside / "dir"},
      {k_lead, at.outside / "dir"},
      {"k" + k_lead, at.outside / "dir"},
      {"vexlo.cfg", at.prog / "vexlo.cfg"},
      {"log.txt", scene.log()},
      {"dangling.txt", at.outside / "missing.txt"},
      {"victim.txt", at.outside / "victim.txt"},
      {"up", ".."},
      {"arc.lzh", at.outside / "dir"}};
  for (const auto& [name, target] : links) {
    if (random.chance(0.5)) scene.link(name, target);
  }
}

// A header line, written one to three times, sometimes with a carriage
// return or text after its 78 characters, sometimes as the second piece
// of a line longer than 255 characters.
void add_header_line(std::string& log, const ish::Jis7Record& record, Random& random) {
  const std::string line = ish_line(record);
  const std::size_t copies = 1 + random.below(3);
  for (std::size_t i = 0; i < copies; ++i) {
    switch (random.below(5)) {
      case 0:
        log += line + "\r\n";
        break;
      case 1:
        log += line + " trailing words\n";
        break;
      case 2:
        log += std::string(255, 'x') + line + "\n";
        break;
      default:
        log += line + "\n";
        break;
    }
  }
}

void add_noise(std::string& log, Random& random) {
  const std::size_t lines = random.below(4);
  for (std::size_t i = 0; i < lines; ++i) {
    switch (random.below(4)) {
      case 0:
        log += "!" + random.bytes(random.below(100)) + "\n";
        break;
      case 1:
        log += std::string(78, '!') + "\n";
        break;
      case 2:
        log += "--- progress (1/1) ---\n";
        break;
      default:
        log += random.bytes(random.below(300)) + "\n";
        break;
    }
  }
  if (random.chance(0.1)) log += "\x1A" + ish_line(ish_header_record("after", "eof"));
}

void build_random_scene(Scene& scene, Random& random) {
  const Layout& at = scene.at;
  scene.names_work_dir = random.chance(0.8);
  scene.log_in_cwd = random.chance(0.7);
  // An absolute work directory often makes the decoder's command tail too
  // long to start (then nothing is restored and no command runs).
  scene.work_arg = random.chance(0.75) ? "work/" : at.work.string() + "/";
  scene.cfg = make_configuration(random);
  scene.keys = random.pick(std::vector<std::string>{"", "", "", "x", "\x03", "ab\x03"});
  const fs::path work = scene.work();

  const auto names = long_names(at, random);
  write(at.outside / "victim.vxl", make_instructions(names, random));
  const Archive outside_archive = make_archive(names, random);
  write(at.outside / "victim.lzh", outside_archive.bytes);
  plant_links(scene, random);
  for (const auto& name : k_planted) {
    if (random.chance(0.5)) plant_program(at.cwd, name, at.markers);
    if (random.chance(0.5)) plant_program(work, name, at.markers);
  }

  std::vector<std::string> members = outside_archive.members;
  const auto bases = header_bases();
  const auto extensions = header_extensions();
  const std::size_t headers = 1 + random.below(6);
  for (std::size_t i = 0; i < headers; ++i) {
    const unsigned char kind =
        random.below(10) == 0 ? 2 : static_cast<unsigned char>(random.below(2));
    const auto record = ish_header_record(random.pick(bases), random.pick(extensions), kind,
                                          static_cast<unsigned char>(i));
    add_header_line(scene.log_text, record, random);
    const auto base = written_base(header_file_name(record));
    if (!base || kind > 1) continue;
    const fs::path path = work / *base;
    if (fs::exists(fs::symlink_status(path)))
      continue;  // a careful decoder never writes through a link, nor over the user's file
    const std::string extension = lower_extension(*base);
    if (extension.rfind("lzh", 0) == 0) {
      const Archive archive = make_archive(names, random);
      if (scene.restore(path, archive.bytes))
        members.insert(members.end(), archive.members.begin(), archive.members.end());
    } else if (extension.rfind("vxl", 0) == 0) {
      scene.restore(path, make_instructions(names, random));
    } else {
      scene.ish_creates.push_back(path.string());
    }
  }
  add_noise(scene.log_text, random);
  // A plain file beside the hostile ones, so that enough runs reach the
  // command stage with a file the decoder restored.
  if (random.chance(0.5)) {
    const auto record = ish_header_record("plain", "txt", 0, 99);
    add_header_line(scene.log_text, record, random);
    if (!fs::exists(fs::symlink_status(work / "plain.txt")))
      scene.ish_creates.push_back((work / "plain.txt").string());
  }

  for (const auto& member : members) {
    const auto base = written_base(member);
    if (base && !fs::exists(fs::symlink_status(work / *base)))
      scene.lha_creates.push_back((work / *base).string());
  }
  scene.standins.script_exits("ish", {random.pick(std::vector<std::string>{"0", "0", "1"})});
  scene.standins.script_exits("lha", {random.pick(std::vector<std::string>{"0", "0", "1"})});
  std::vector<std::string> codes;
  for (int i = 0; i < 4; ++i)
    codes.push_back(random.pick(std::vector<std::string>{"0", "0", "1", "200", "sig 9"}));
  scene.standins.script_exits("show", codes);
  scene.standins.script_exits("view", {"0"});
  scene.standins.script_exits("keep", {"1"});
}

std::uint64_t number_from_environment(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text ? std::strtoull(text, nullptr, 0) : otherwise;
}

// While a test runs: a vexlo that ends before it has read the keys fed to
// it must not end the test with SIGPIPE when the harness writes them.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() : m_old(std::signal(SIGPIPE, SIG_IGN)) {}
  ~PipeSignalIgnored() { std::signal(SIGPIPE, m_old); }
  PipeSignalIgnored(const PipeSignalIgnored&) = delete;
  PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

 private:
  void (*m_old)(int);
};

std::string report(const std::string& title, const Outcome& outcome) {
  std::ostringstream text;
  text << title << ":";
  for (const auto& v : outcome.violations) text << "\n  " << printable(v);
  text << "\n  " << outcome.transcript;
  return text.str();
}

TEST(VexloProperty, HostileRunsStayInsideTheWorkDirectory) {
  const PipeSignalIgnored pipe_signal;
  const std::uint64_t seed = number_from_environment("VEXLO_PROPERTY_SEED", 20240607);
  const std::size_t count = number_from_environment("VEXLO_PROPERTY_CASES", 300);
  const std::size_t report_limit = number_from_environment("VEXLO_PROPERTY_REPORT", 10);
  std::vector<Outcome> outcomes(count);
  std::vector<bool> without_work_dir(count);

  const TempDir installed;
  const fs::path vexlo = install_vexlo(installed.path(), nullptr);
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        TempDir root;
        Scene scene(root.path(), vexlo);
        Random random(seed + i);
        build_random_scene(scene, random);
        without_work_dir[i] = !scene.names_work_dir;
        outcomes[i] = scene.run();
      } catch (const std::exception& error) {
        outcomes[i].violations.push_back(std::string("the case could not be run: ") + error.what());
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& thread : pool) thread.join();

  std::map<std::string, std::size_t> kinds;  // violations by their wording up to the first ":"
  std::size_t failed = 0;
  std::size_t commands = 0, archives = 0, deletions = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Outcome& outcome = outcomes[i];
    commands += outcome.ran_command;
    archives += outcome.ran_archiver;
    deletions += outcome.deleted_in_work;
    if (outcome.violations.empty()) continue;
    for (const auto& v : outcome.violations) ++kinds[v.substr(0, v.find(':'))];
    if (++failed > report_limit) continue;
    ADD_FAILURE() << report(
        "case " + std::to_string(i) + " (VEXLO_PROPERTY_SEED=" + std::to_string(seed + i) +
            " VEXLO_PROPERTY_CASES=1" + (without_work_dir[i] ? ", no work directory" : "") + ")",
        outcome);
  }
  for (const auto& [kind, times] : kinds) ADD_FAILURE() << times << " times: " << kind;
  std::printf(
      "%zu cases: %zu ran a configured command, %zu expanded an archive, %zu deleted a file\n",
      count, commands, archives, deletions);
  EXPECT_EQ(failed, 0u) << "of " << count << " cases";
  // The cases must reach the stages that could do harm, or they prove little.
  EXPECT_GE(commands * 5, count) << "too few cases ran a configured command";
  EXPECT_GE(archives * 10, count) << "too few cases expanded an archive";
  EXPECT_GE(deletions * 10, count) << "too few cases deleted a file";
}

// ---------------------------------------------------------------------------
// Random runs with the real ish and lha: logs with headers that vexlo does
// not see (after a 0x1A, a control byte in every copy), files posted twice
// or two files of one name, archives with members of one name, names of
// the user's files, of links, of the configuration, of vexlo and of its
// programs, into a work directory that may be vexlo's own. ish and lha
// never replace what is there, so nothing that was there before the run
// may change.

struct CarriedText {
  std::string name;
  std::string text;  // the ISH text the real ish wrote for it
};

// The texts the cases are made of, encoded once: every name with two
// contents, archives with members of one name, and names that only a
// header can give (a base padded with zero bytes).
std::vector<CarriedText> carried_texts(const fs::path& dir) {
  const std::vector<std::string> names = {"NOTE.TXT",   "README.TXT", "vexlo.cfg",    "log.txt",
                                          "victim.txt", "link.txt",   "dangling.txt", "NEW.TXT",
                                          "A.TXT",      "inst.vxl"};
  using lzh_build::Member;
  const std::vector<std::pair<std::string, std::vector<Member>>> archives = {
      {"GAME.LZH",
       {{.name = "A.TXT", .data = "first"},
        {.name = "A.TXT", .data = "second"},
        {.name = "NOTE.TXT", .data = "member note"}}},
      {"PACK.LZH",
       {{.name = "sub1/same.txt", .data = "one"},
        {.name = "sub2/same.txt", .data = "two"},
        {.name = "README.TXT", .data = "member readme"}}},
      {"CFG.LZH",
       {{.name = "vexlo.cfg", .data = "??? show $FILE$\n"},
        {.name = "vexlo", .data = "x"},
        {.name = "ish", .data = "x"},
        {.name = "log.txt", .data = "x"}}},
      {"LINKS.LZH",
       {{.name = "link.txt", .data = "l"},
        {.name = "victim.txt", .data = "v"},
        {.name = "dangling.txt", .data = "d"},
        {.name = "NEW.TXT", .data = "new"},
        {.name = "new.txt", .data = "lower case"}}},
  };
  std::vector<CarriedText> texts;
  const auto encode = [&](const fs::path& sub, const std::string& name, const std::string& bytes) {
    fs::create_directories(sub);
    write(sub / name, bytes);
    const ProcessResult r = run({bin("ish"), "-e", "jis7", name}, {sub, "", {}});
    EXPECT_EQ(r.status, 0) << name;
    texts.push_back({name, r.out});
  };
  for (int variant = 0; variant < 2; ++variant) {
    const fs::path sub = dir / std::to_string(variant);
    for (const auto& name : names) encode(sub, name, "variant " + std::to_string(variant) + "\n");
  }
  for (const auto& [name, members] : archives) encode(dir / "a", name, lzh_build::archive(members));
  const std::string some = texts.front().text;
  for (const std::string padded : {"vexlo", "ish", "lha", "show"}) {
    texts.push_back({padded, renamed(some, padded + std::string(8 - padded.size(), '\0'),
                                     std::string(3, '\0'))});
  }
  return texts;
}

void build_real_scene(Scene& scene, Random& random, const std::vector<CarriedText>& texts) {
  const Layout& at = scene.at;
  for (const char* name : {"ish", "lha"}) {
    fs::remove(at.bin / name);
    fs::create_symlink(bin(name), at.bin / name);
  }
  scene.names_work_dir = random.chance(0.85);
  scene.log_in_cwd = random.chance(0.7);
  if (scene.names_work_dir && random.chance(0.3)) {
    scene.work_is_prog = true;
    scene.work_arg = "../prog/";
  }
  scene.cfg = random.pick(std::vector<std::string>{
      "??? show $FILE$\n", "<******-->??? show $FILE$\n", make_configuration(random)});
  const fs::path work = scene.work();
  for (const char* name : {"NOTE.TXT", "README.TXT", "A.TXT", "same.txt"}) {
    if (random.chance(0.4)) write(work / name, "the user's " + random.bytes(8));
  }
  plant_links(scene, random);
  std::string seen = "chat\r\n";
  std::string hidden;
  const std::size_t pieces = 1 + random.below(5);
  for (std::size_t i = 0; i < pieces; ++i) {
    const CarriedText& carried = random.pick(texts);
    switch (random.below(5)) {
      case 0:
        seen += with_control_bytes(carried.text);
        break;
      case 1:
      case 2:
        hidden += carried.text;
        break;
      case 3:
        seen += carried.text + "again\r\n" + carried.text;  // posted twice
        break;
      default:
        seen += carried.text;
        break;
    }
  }
  scene.log_text = seen + (hidden.empty() ? "" : after_end_of_text(hidden));
  scene.standins.script_exits("show", {random.pick(std::vector<std::string>{"0", "0", "1"})});
  scene.standins.script_exits("view", {"0"});
  scene.standins.script_exits("keep", {"1"});
}

TEST(VexloProperty, WithTheRealIshAndLhaNothingThereBeforeTheRunChanges) {
  const PipeSignalIgnored pipe_signal;
  const std::uint64_t seed = number_from_environment("VEXLO_PROPERTY_SEED", 20240611);
  const std::size_t count = number_from_environment("VEXLO_PROPERTY_CASES", 150);
  const std::size_t report_limit = number_from_environment("VEXLO_PROPERTY_REPORT", 10);
  const TempDir installed;
  const fs::path vexlo = install_vexlo(installed.path() / "prog", nullptr);
  const std::vector<CarriedText> texts = carried_texts(installed.path() / "texts");
  std::vector<Outcome> outcomes(count);
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        TempDir root;
        Scene scene(root.path(), vexlo);
        Random random(seed + i);
        build_real_scene(scene, random, texts);
        outcomes[i] = scene.run();
      } catch (const std::exception& error) {
        outcomes[i].violations.push_back(std::string("the case could not be run: ") + error.what());
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& thread : pool) thread.join();

  std::size_t failed = 0, kept = 0, commands = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Outcome& outcome = outcomes[i];
    kept += outcome.status >= 0 && outcome.status < 128 && (outcome.status & 0x10);
    commands += outcome.ran_command;
    if (outcome.violations.empty() || ++failed > report_limit) continue;
    ADD_FAILURE() << report("case " + std::to_string(i) + " (VEXLO_PROPERTY_SEED=" +
                                std::to_string(seed + i) + " VEXLO_PROPERTY_CASES=1)",
                            outcome);
  }
  std::printf("%zu cases with the real ish and lha: %zu kept something (0x10), %zu ran a command\n",
              count, kept, commands);
  EXPECT_EQ(failed, 0u) << "of " << count << " cases";
  // The cases must meet taken names and reach the command stage.
  EXPECT_GE(kept * 4, count) << "too few cases kept a file that was there";
  EXPECT_GE(commands * 5, count) << "too few cases ran a configured command";
}

// ---------------------------------------------------------------------------
// Hand-made cases for faults the random runs found.

class VexloHostileName : public ::testing::Test {
 protected:
  VexloHostileName()
      : m_vexlo(install_vexlo(m_installed.path(), nullptr)), scene(m_root.path(), m_vexlo) {}

  void expect_clean(const Outcome& outcome, const std::string& what) {
    EXPECT_TRUE(outcome.violations.empty()) << report(what, outcome);
  }
  // The argument vectors the stand-in `name` was called with, argv[0] left out.
  std::vector<std::vector<std::string>> calls_of(const std::string& name) const {
    std::vector<std::vector<std::string>> result;
    for (const auto& call : scene.standins.calls()) {
      if (call.name == name) result.emplace_back(call.argv.begin() + 1, call.argv.end());
    }
    return result;
  }
  std::string in_work(const std::string& name) const { return scene.work_arg + name; }
  const std::string& vexlo_path() const { return m_vexlo; }

 private:
  PipeSignalIgnored m_pipe_signal;
  TempDir m_installed;
  TempDir m_root;
  std::string m_vexlo;

 protected:
  Scene scene;
};

// A "/" right after a Shift-JIS first byte is still a separator for the
// system: the name must not reach through a link in the work directory.
TEST_F(VexloHostileName, SlashAfterAFirstByteDoesNotReachThroughALink) {
  scene.link(k_lead, scene.at.outside / "dir");
  scene.restore(scene.work() / "inner.txt", "carried\n");
  const std::string name = scene.carry(ish_header_record(k_lead + "/inner", "txt"));
  ASSERT_EQ(name, k_lead + "/inner.txt");
  expect_clean(scene.run(), "lead byte and slash");
  EXPECT_EQ(read_file(scene.at.outside / "dir" / "inner.txt"), "inner\n");
  EXPECT_EQ(calls_of("show"), (std::vector<std::vector<std::string>>{{in_work("inner.txt")}}));
  EXPECT_FALSE(
      fs::exists(scene.work() / "inner.txt"));  // its command succeeded under a deleting rule
}

// A blank or a tab in a carried name stays inside the one argument.
TEST_F(VexloHostileName, BlankOrTabStaysInOneArgument) {
  scene.carry(ish_header_record("a\tlog", "txt", 0, 1));
  scene.carry(ish_header_record("x\ty", "lzh", 0, 2));
  scene.restore(scene.work() / "x\ty.lzh",
                lzh_member(1, "a log.txt", "data") + std::string(1, '\0'));
  scene.ish_creates = {(scene.work() / "a\tlog.txt").string()};
  scene.lha_creates = {(scene.work() / "a log.txt").string()};
  expect_clean(scene.run(), "blank and tab");
  EXPECT_EQ(calls_of("lha"),
            (std::vector<std::vector<std::string>>{{"e", in_work("x\ty.lzh"), scene.work_arg}}));
  EXPECT_EQ(calls_of("show"), (std::vector<std::vector<std::string>>{{in_work("a\tlog.txt")},
                                                                     {in_work("a log.txt")}}));
}

// The log and the configuration are never deleted, whatever the log names.
TEST_F(VexloHostileName, LogAndConfigurationAreNeverDeleted) {
  struct Setup {
    const char* what;
    bool names_work_dir;
    std::string base, extension;
  };
  for (const Setup& setup :
       {Setup{"the log, no work directory", false, "log", "txt"},
        Setup{"the configuration as the work directory's file", true, "vexlo", "cfg"}}) {
    TempDir root;
    Scene one(root.path(), vexlo_path());
    one.names_work_dir = setup.names_work_dir;
    if (setup.names_work_dir) one.work_arg = one.at.prog.string() + "/";
    one.carry(ish_header_record(setup.base, setup.extension));
    const Outcome outcome = one.run();
    EXPECT_TRUE(outcome.violations.empty()) << report(setup.what, outcome);
    EXPECT_TRUE(fs::exists(one.log())) << setup.what;
    EXPECT_TRUE(fs::exists(one.at.prog / "vexlo.cfg")) << setup.what;
  }
}

}  // namespace
}  // namespace e2e
