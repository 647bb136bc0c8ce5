/*
 * Checks which ossutil command lines may run, which program is started for them and how its end is
 * reported. A line is split into words; ValidateCommand holds them against the general lists, and
 * CheckCopyIntoTarget then applies the narrower rules of a download. The Ossutil runner settles
 * its program when it is constructed, and Run uses that choice. Refusals and failed runs come back
 * as a CliError whose data holds the message and, for some, the offending word. Small shell
 * scripts in a temporary folder take the place of the real tool.
 */
#include "transfer/ossutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "text/text_util.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// No test creates a file here; the list check receives it just as a text to compare with the first
// word.
constexpr const char* kFound = "/opt/tools/ossutil";

// Returns a marker when the member is missing or not a string, so a malformed error shows up as a
// failed comparison and not as a null dereference.
std::string ErrorOf(const codes::CliError& e) {
  const jsonv::Value* v = e.data.get("error");
  return v != nullptr && v->is_string() ? v->as_string() : "<no error detail>";
}
// The marker keeps a missing detail apart from one that is present but empty.
std::string DetailOf(const codes::CliError& e, const char* key) {
  const jsonv::Value* v = e.data.get(key);
  return v != nullptr && v->is_string() ? v->as_string() : "<absent>";
}

// What a table row expects. A default-made one, written {}, means the line passes; a null key
// means that no detail is compared.
struct Refusal {
  std::string error;  // "" when the line passes
  const char* key = nullptr;
  std::string value{};
};

// The ASSERT inside returns from this helper alone, so the caller's loop still goes on to its next
// row.
void ExpectRefusal(const tl::expected<void, codes::CliError>& got, const Refusal& want, const std::string& label) {
  if (want.error.empty()) {
    EXPECT_TRUE(got) << label << ": " << (got ? "" : ErrorOf(got.error()));
    return;
  }
  ASSERT_FALSE(got) << label;
  // Both checks share one CLI code and one exit code, so only the message and the detail tell the
  // refusals apart.
  EXPECT_EQ(got.error().CliCode(), 10099) << label;
  EXPECT_EQ(got.error().ExitCode(), 7) << label;
  EXPECT_EQ(ErrorOf(got.error()), want.error) << label;
  if (want.key != nullptr) {
    EXPECT_EQ(DetailOf(got.error(), want.key), want.value) << label;
  }
}

// The list check, word for word; the binary found on PATH is kFound.
TEST(OssutilValidateCommand, TheListCheck) {
  // The bare word "ossutil" stands for whatever binary is expected; any other first word must
  // equal the expected text, so "./ossutil" fails against kFound. Subcommands are case-sensitive,
  // but a word starting with "-" in that place is judged as a flag. A flag is compared without its
  // "=" part: "--endpoint=x" is reported as "--endpoint". An empty expected binary means none was
  // found and refuses even a good line.
  struct Case {
    std::string line;
    std::string expected_binary;
    Refusal want;
  } cases[] = {
      {"ossutil cp oss://bucket/dir/ . -r --parallel=4", kFound, {}},
      {std::string(kFound) + " cp oss://b/ .", kFound, {}},
      {"ossutil.exe cp oss://b/ .", kFound, {"binary path mismatch: expected /opt/tools/ossutil, got ossutil.exe"}},
      {"./ossutil cp oss://b/ .", kFound, {"binary path mismatch: expected /opt/tools/ossutil, got ./ossutil"}},
      {"bin/ossutil cp oss://b/ .", "bin/ossutil", {}},  // the configured text, as the user wrote it
      {"ossutil mv oss://b/ .", kFound, {"ossutil subcommand \"mv\" not in allowed list", "subcmd", "mv"}},
      {"ossutil CP oss://b/ .", kFound, {"ossutil subcommand \"CP\" not in allowed list", "subcmd", "CP"}},
      {"ossutil --force oss://b/ .", kFound, {}},
      {"ossutil cp oss://b/ . --endpoint=x", kFound, {"ossutil flag \"--endpoint\" not in whitelist", "flag", "--endpoint"}},
      {"ossutil cp oss://b/ . -e x", kFound, {}},
      {"ossutil cp oss://b/ . -", kFound, {"ossutil flag \"-\" not in whitelist", "flag", "-"}},
      {"ossutil cp oss://b/ . --include *.bam", kFound, {"ossutil flag \"--include\" not in whitelist", "flag", "--include"}},
      {"ossutil", kFound, {"ossutil command too short; expected at least binary + subcommand"}},
      {"ossutil cp oss://b/ .", "",
       {"ossutil not found on PATH; install ossutil or configure its path via: vorn config set tools.ossutil <path>"}},
  };
  for (const auto& c : cases) ExpectRefusal(transfer::ValidateCommand(text::Fields(c.line), c.expected_binary), c.want, c.line);
}

// What a download may run: a copy from storage into the folder it runs in.
TEST(OssutilCopyIntoTarget, OnlyCopiesFromStorageIntoTheTarget) {
  struct Case {
    std::string line;
    Refusal want;
  } cases[] = {
      {"ossutil cp oss://bucket/dir/ . -r --parallel=4", {}},
      {"ossutil cp -r oss://b/x sub/dir --snapshot-path=snap -e x", {}},
      {"ossutil cp oss://b/x a..b", {}},
      {"ossutil cp oss://b/x . --output=oss://b/log", {}},
      {"ossutil rm oss://b/x", {"ossutil subcommand \"rm\" not allowed for download", "subcmd", "rm"}},
      {"ossutil sync oss://b/ .", {"ossutil subcommand \"sync\" not allowed for download", "subcmd", "sync"}},
      {"ossutil --force oss://b/ .", {"ossutil subcommand \"--force\" not allowed for download", "subcmd", "--force"}},
      {"ossutil cp oss://b/ . -c x", {"ossutil flag \"-c\" not allowed for download", "flag", "-c"}},
      {"ossutil cp oss://b/ . -c=x", {"ossutil flag \"-c\" not allowed for download", "flag", "-c"}},
      {"ossutil cp oss://b/ . --config-file=cfg", {"ossutil flag \"--config-file\" not allowed for download", "flag", "--config-file"}},
      {"ossutil cp oss://b/x /etc/passwd", {"ossutil path \"/etc/passwd\" outside target directory", "path", "/etc/passwd"}},
      {"ossutil cp oss://b/x ../x", {"ossutil path \"../x\" outside target directory", "path", "../x"}},
      {"ossutil cp oss://b/x a/../../x", {"ossutil path \"a/../../x\" outside target directory", "path", "a/../../x"}},
      {"ossutil cp oss://b/x a\\..\\x", {"ossutil path \"a\\\\..\\\\x\" outside target directory", "path", "a\\..\\x"}},
      {"ossutil cp oss://b/x \\\\host\\share", {"ossutil path \"\\\\\\\\host\\\\share\" outside target directory", "path", "\\\\host\\share"}},
      {"ossutil cp oss://b/x C:x", {"ossutil path \"C:x\" outside target directory", "path", "C:x"}},
      {"ossutil cp oss://b/x . --snapshot-path=/tmp/s", {"ossutil path \"/tmp/s\" outside target directory", "path", "/tmp/s"}},
      {"ossutil cp oss://b/x . --snapshot-path=..", {"ossutil path \"..\" outside target directory", "path", ".."}},
      {"ossutil cp oss://b/x . -e /etc", {"ossutil path \"/etc\" outside target directory", "path", "/etc"}},
      {"ossutil cp . oss://b/", {"ossutil source \".\" must be a storage URI", "path", "."}},
      {"ossutil cp -r data oss://b/ .", {"ossutil source \"data\" must be a storage URI", "path", "data"}},
  };
  for (const auto& c : cases) {
    const Words words = text::Fields(c.line);
    // Each line must pass the general check first, so a refusal below can come only from the
    // download rules. It also shows that rm, sync and -c are on the general lists.
    ASSERT_TRUE(transfer::ValidateCommand(words, "ossutil")) << c.line << " passes the list check";
    // In the message the path is quoted with its backslashes doubled, while the detail holds it
    // unchanged; that is why the wanted texts of one row differ.
    ExpectRefusal(transfer::CheckCopyIntoTarget(words), c.want, c.line);
  }
}

// Gives each test a fresh temporary folder to hold its scripts, so no installed ossutil is needed.
class OssutilTool : public testsupport::TempDirTest {
 protected:
  // The script does nothing and succeeds; what matters is its place and its mode, as the execute
  // bits decide whether it counts as available.
  std::string Tool(const std::string& rel, unsigned mode) { return Write(rel, "#!/bin/sh\nexit 0\n", mode); }
};

// Where the tool comes from, found once when the runner is made.
TEST_F(OssutilTool, AvailableAndTheProgramStarted) {
  const std::string on_path = Tool("path/ossutil", 0755);
  // A second mytool is put in the search folder below, so the result tells which rule was used:
  // "bin/mytool" resolves against the working folder, the bare "mytool" against the search path.
  const std::string custom = Tool("bin/mytool", 0755);
  Tool("path/mytool", 0755);
  const std::string plain = Tool("plain", 0644);
  fs::create_directories(Path("dir"));
  const std::string search = Path("path");
  // Only an empty setting or a bare name is searched for. A configured path stays the program even
  // when it is a folder, lacks execute bits or does not exist, so the user's choice is not
  // silently replaced by another tool. Relative search entries are skipped: "path" does hold an
  // ossutil below the given cwd, yet nothing is found.
  struct Case {
    const char* label;
    std::string configured;
    std::string search_path;
    std::string cwd;
    bool available;
    std::string program;
  } cases[] = {
      {"found on PATH", "", search, "/", true, on_path},
      {"nothing on PATH", "", Path("empty"), "/", false, ""},
      {"relative PATH entries are not searched", "", "path", tmp_.path().string(), false, ""},
      {"a configured path", custom, search, "/", true, custom},
      {"a relative configured path is taken from the working folder", "bin/mytool", search, tmp_.path().string(), true,
       custom},
      {"a bare configured name is searched", "mytool", search, "/", true, Path("path/mytool")},
      {"a configured folder is never replaced by PATH", Path("dir"), search, "/", false, Path("dir")},
      {"a configured file without execute bits", plain, search, "/", false, plain},
      {"a configured path that does not exist", Path("gone"), search, "/", false, Path("gone")},
  };
  for (const auto& c : cases) {
    // Search path and working folder are passed in, so the result does not depend on the
    // environment the tests run in.
    transfer::Ossutil tool(c.configured, {.search_path = c.search_path, .cwd = c.cwd});
    EXPECT_EQ(tool.Available(), c.available) << c.label;
    EXPECT_EQ(tool.program(), c.program) << c.label;
  }
}

// Constructing the runner never fails; the trouble is reported by Run. Full-width blanks count as
// blanks, so that line has no words. The install hint is given when nothing is configured, whereas
// a configured name that cannot be found is itself named in the message.
TEST_F(OssutilTool, RunRefusals) {
  struct Case {
    const char* label;
    std::string configured;
    std::string line;
    std::string error;
  } cases[] = {
      {"blanks", "", " \t\u3000 ", "empty ossutil command"},
      {"nothing on PATH", "", "ossutil cp oss://b/ .",
       "ossutil not found on PATH; install ossutil or configure its path via: vorn config set tools.ossutil <path>"},
      {"a bare name not on PATH", "nosuchtool", "ossutil cp oss://b/ .",
       "start nosuchtool: executable file not found in $PATH"},
  };
  for (const auto& c : cases) {
    // The "empty" folder is never created, so the search finds nothing.
    transfer::Ossutil tool(c.configured, {.search_path = Path("empty"), .cwd = "/"});
    auto ran = tool.Run(c.line, Path(""), {}, {});
    ASSERT_FALSE(ran) << c.label;
    EXPECT_EQ(ErrorOf(ran.error()), c.error) << c.label;
  }
}

TEST_F(OssutilTool, ExitStatusAndInterruption) {
  // Writes one line to each output stream before failing, to show that both reach the callback and
  // that the exit status is kept.
  const std::string fails = Write("fails", "#!/bin/sh\necho out\necho err >&2\nexit 3\n", 0755);
  transfer::Ossutil tool(fails, {.search_path = "", .cwd = "/"});
  std::vector<std::string> lines;
  auto ran = tool.Run("ossutil cp oss://b/ .", Path(""), [&](std::string_view l) { lines.emplace_back(l); }, {});
  ASSERT_FALSE(ran);
  // The command says "ossutil" but the configured script ran and is named here: the first word
  // does not choose the program.
  EXPECT_EQ(ErrorOf(ran.error()), fails + " execution failed: exit status 3");
  EXPECT_EQ(ran.error().CliCode(), 10099);
  // The two streams are independent, so the order in which their lines arrive is not fixed.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"err", "out"})) << "every line arrives before the failure";

  std::stop_source stop;
  // The stop is requested before Run is called, which avoids any timing in the test. The
  // interruption must win over the script's own exit status 3, giving 99999 and not 10099. The
  // empty callback shows that a caller may ignore the output.
  stop.request_stop();
  auto stopped = tool.Run("ossutil cp oss://b/ .", Path(""), {}, stop.get_token());
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().CliCode(), 99999);
  EXPECT_EQ(ErrorOf(stopped.error()), fails + " interrupted: context canceled");
}

}  // namespace
