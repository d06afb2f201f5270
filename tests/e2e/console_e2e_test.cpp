// vexlo's console as a user meets it: --help and --version, and the line
// on standard error for each trouble of the configuration, with standard
// output and the exit status exactly as without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"
#include "vexlo/testing/ish_lines.h"

namespace e2e {
namespace {

using vexlo::testing::ish_header_line;

// "ファイルがありません(;_;)"
const std::string k_no_file =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(;_;)\r\n";
// "オプション設定が違う"
const std::string k_bad_option =
    "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x90\xDD\x92\xE8\x82\xAA\x88\xE1\x82\xA4\r\n";

class VexloConsole : public ::testing::Test {
 protected:
  VexloConsole() : standins(root.path() / "bin") {
    fs::create_directories(root.path() / "work");
    for (const char* name : {"ish", "lha", "show"}) standins.install(name);
    root.write("log.txt", ish_header_line("A", "TXT") + "\r\n");
    // The decoder stand-in restores the carried file in every run.
    standins.script_touch("ish", {carried().string()});
  }

  fs::path carried() const { return root.path() / "work" / "A.TXT"; }

  void configure(const char* cfg) { m_program = install_vexlo(root.path() / "prog", cfg); }
  std::string cfg_path() const { return (root.path() / "prog" / "vexlo.cfg").string(); }

  StreamsResult vexlo(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}) {
    fs::remove(carried());  // left by an earlier run: this run restores it anew
    std::vector<std::string> argv = {m_program};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = root.path();
    options.env = standins.env();
    options.env.insert(options.env.end(), env.begin(), env.end());
    return run_keeping_stderr(argv, options);
  }

  TempDir root;
  Standins standins;

 private:
  std::string m_program;
};

TEST_F(VexloConsole, HelpAndVersionAnswerBeforeAnythingIsRead) {
  configure(nullptr);  // no configuration at all: it is never read
  const StreamsResult help = vexlo({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: vexlo LOGFILE [WORKDIR/]\n", 0), 0u) << help.out;
  EXPECT_NE(
      help.out.find("\n  1. $VEXLO_CONFIG (not set), that file whenever it is set\n"
                    "  2. $XDG_CONFIG_HOME/vexlo/vexlo.cfg (default ~/.config/vexlo/vexlo.cfg), "
                    "when it exists (here: /nonexistent/vexlo-tests/config/vexlo/vexlo.cfg)\n"
                    "  3. the file beside the program: " +
                    cfg_path() + "\n"),
      std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  // Each status in hexadecimal and in the decimal that the shell shows.
  for (const char* status : {"0x09 (9)", "0x0A (10)", "0x10 (16)", "0x18 (24)", "$?"}) {
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  }
  EXPECT_NE(help.out.find("vexlo(1)"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const StreamsResult version = vexlo({"--version"});
  EXPECT_EQ(version.status, 0);
  // The release's number, and the banner's, which is fixed text.
  EXPECT_EQ(version.out, "vexlo " VEXLO_VERSION " (banner 1.0)\n");
  EXPECT_EQ(k_banner.rfind("vexlo 1.0 - ", 0), 0u);
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(standins.calls().empty()) << "nothing was started";
}

// A log really named --help: as "./--help", or with a work directory, it is
// a log like any other.
TEST_F(VexloConsole, ALogNamedHelpIsReachable) {
  configure("txt show $FILE$\n");
  root.write("--help", ish_header_line("A", "TXT") + "\r\n");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"./--help", "work/"}, {"--help", "work/"}}) {
    fs::remove(standins.dir() / "calls.log");
    const StreamsResult r = vexlo(args);
    EXPECT_EQ(r.out, k_banner) << args[0];
    EXPECT_EQ(r.status, 0x00) << args[0];
    ASSERT_EQ(standins.calls().size(), 2u) << args[0];
    EXPECT_EQ(standins.calls()[0].argv[1], args[0]) << "ish gets the log";
  }
}

// Each trouble of the configuration: one line on standard error, while
// standard output and the exit status are what they always were.
TEST_F(VexloConsole, ConfigurationTroublesGetALineOnStandardError) {
  struct Case {
    const char* what;
    const char* cfg;  // null: no file
    std::string out;
    int status;
    std::vector<std::string> err;
  };
  const std::string no_rule = "vexlo: the configuration file " + cfg_path() +
                              " gives no rule (a rule line is \"EXTENSION = PROGRAM "
                              "ARGUMENTS...\"); nothing is run";
  const std::string option_help =
      "(\"<\", then one of * + - for each of the bits 0 to 7, then \">\"); the lines after it "
      "are not read";
  const std::string personal = "/nonexistent/vexlo-tests/config/vexlo/vexlo.cfg";
  const std::vector<Case> cases = {
      {"no file",
       nullptr,
       k_banner + cfg_path() + k_no_file,
       0x09,
       {"vexlo: cannot open the configuration file " + cfg_path() +
            ": No such file or directory; without rules nothing is run",
        "vexlo: vexlo looks for its configuration in $VEXLO_CONFIG (not set), then " + personal +
            ", then " + cfg_path() + "; to begin, copy config/vexlo.cfg of vexlo's source to " +
            personal}},
      {"no rule", "# nothing but comments\n", k_banner, 0x09, {no_rule}},
      {"a bad option field first",
       "<++> txt = show $FILE$\n",
       k_banner + k_bad_option,
       0x29,
       {"vexlo: " + cfg_path() + " line 1: malformed option field \"<++> txt =\" " + option_help,
        no_rule}},
      {"a bad option field after a rule",
       "txt show $FILE$\n#\n<**>\n",
       k_banner + k_bad_option,
       0x20,
       {"vexlo: " + cfg_path() + " line 3: malformed option field \"<**>\" " + option_help}},
      {"nothing wrong", "txt show $FILE$\n", k_banner, 0x00, {}},
  };
  for (const Case& c : cases) {
    configure(c.cfg);
    const StreamsResult r = vexlo({"log.txt", "work/"});
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    std::string err;
    for (const std::string& line : c.err) err += line + "\n";
    EXPECT_EQ(r.err, err) << c.what;
  }
}

// A user's own configuration: the file VEXLO_CONFIG names, else the
// personal one when it exists, else the one beside the program; the one
// read is the one that no carried file may replace.
TEST_F(VexloConsole, APersonalConfigurationIsFoundAndPreferred) {
  configure("txt beside $FILE$\n");
  standins.install("beside");
  standins.install("personal");
  standins.install("named");
  const fs::path xdg = root.path() / "xdg";
  const fs::path home = root.path() / "home";
  root.write("xdg/vexlo/vexlo.cfg", "txt personal $FILE$\n");
  root.write("home/.config/vexlo/vexlo.cfg", "txt personal $FILE$\n");
  root.write("named.cfg", "txt named $FILE$\n");
  root.write("empty/.keep", "");
  const std::string xdg_env = "XDG_CONFIG_HOME=" + xdg.string();
  const std::string named_env = "VEXLO_CONFIG=" + (root.path() / "named.cfg").string();
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string program;  // the command that ran; empty: none
    int status;
  } cases[] = {
      {"no personal file", {}, "beside", 0x00},
      {"XDG_CONFIG_HOME", {xdg_env}, "personal", 0x00},
      {"~/.config", {"XDG_CONFIG_HOME=", "HOME=" + home.string()}, "personal", 0x00},
      {"a relative XDG_CONFIG_HOME is no place",
       {"XDG_CONFIG_HOME=xdg", "HOME=/nonexistent"},
       "beside",
       0x00},
      {"a personal place without the file",
       {"XDG_CONFIG_HOME=" + (root.path() / "empty").string()},
       "beside",
       0x00},
      {"VEXLO_CONFIG first", {xdg_env, named_env}, "named", 0x00},
      {"an empty VEXLO_CONFIG is unset", {xdg_env, "VEXLO_CONFIG="}, "personal", 0x00},
      {"VEXLO_CONFIG without its file", {xdg_env, "VEXLO_CONFIG=/nonexistent/x.cfg"}, "", 0x09},
  };
  for (const Case& c : cases) {
    fs::remove(standins.dir() / "calls.log");
    const StreamsResult r = vexlo({"log.txt", "work/"}, c.env);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    std::string ran;
    for (const auto& call : standins.calls()) {
      if (call.name != "ish") ran = call.name;
    }
    EXPECT_EQ(ran, c.program) << c.what;
  }
  // The file that VEXLO_CONFIG names is the one the missing-file line names.
  const StreamsResult missing = vexlo({"log.txt", "work/"}, {"VEXLO_CONFIG=/nonexistent/x.cfg"});
  EXPECT_EQ(missing.out, k_banner + "/nonexistent/x.cfg" + k_no_file);
  EXPECT_NE(missing.err.find("in $VEXLO_CONFIG (set: /nonexistent/x.cfg), then "),
            std::string::npos)
      << missing.err;

  // The personal file is protected: a log that would decode a file onto it
  // is not handed to ish.
  root.write("log.txt", ish_header_line("vexlo", "cfg") + "\r\n");
  fs::remove(standins.dir() / "calls.log");
  const StreamsResult guarded = vexlo({"log.txt", (xdg / "vexlo").string() + "/"}, {xdg_env});
  EXPECT_EQ(guarded.status & 0x10, 0x10) << guarded.err;
  EXPECT_TRUE(standins.calls().empty());
  EXPECT_NE(guarded.err.find("ish not started: vexlo.cfg would land on"), std::string::npos)
      << guarded.err;
  EXPECT_EQ(read_file(xdg / "vexlo" / "vexlo.cfg"), "txt personal $FILE$\n");
}

}  // namespace
}  // namespace e2e
