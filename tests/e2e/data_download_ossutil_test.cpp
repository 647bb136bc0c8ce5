// `vorn data download --type ossutil` end to end: the look-ups, the command
// request, the checked line run by a fake ossutil (tests/support/
// fake_ossutil.sh) in the target folder, and every way it is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "data_download_rig.h"

namespace {

namespace fs = std::filesystem;
using dltest::DataText;
using dltest::Json;
using fake::Answer;
using testsupport::OutputLines;
using testsupport::ReadFile;

constexpr const char* kCmds = "/api/data/file/getToolsDownloadCmds";
// The five words after the tool's name are what the fake tool should record as its arguments.
constexpr const char* kLine = "ossutil cp oss://bucket/dir/ . -r --parallel=4";

// A copy of the fake tool at `dir`/`name`; what it was started with lands
// beside it.
std::string InstallTool(const fs::path& dir, const std::string& name = "ossutil") {
  fs::create_directories(dir);
  const fs::path to = dir / name;
  // Throws if the file already exists, so a name can be installed only once in a folder.
  fs::copy_file(fs::path(testsupport::TestsDir()) / "support" / "fake_ossutil.sh", to);
  // The execute bits matter: vorn treats a configured tool without them as not available.
  fs::permissions(to, fs::perms(0755));
  return to.string();
}

// A download rig with a fake ossutil. Tests queue look-ups with Finds or FindsFile and the
// platform's line with Command, call Run, then read what the tool left behind through Started and
// Seen.
struct OssRig : dltest::Rig {
  // Must be declared before `tool`, whose initializer installs into this folder. It is kept apart
  // from the work folder, so the tool's records do not mix with downloads.
  testsupport::TempDir tools;
  std::string tool = InstallTool(tools.path());

  // With configured false the tool is still installed, but the config does not name it. A test can
  // then put its folder on PATH or write a different setting.
  explicit OssRig(bool configured = true, bool with_project = true) : dltest::Rig(fake::Options::Raw()) {
    Configure(std::string(with_project ? "current_project: P001\n" : "") +
              (configured ? "tools:\n  ossutil: " + tool + "\n" : ""));
  }
  // The look-up of `entry` (an id, or a path beginning "/") gets `data`.
  void Finds(const std::string& entry, const std::string& data) {
    fake::Rule r;
    r.method = "POST";
    r.path = dltest::kMetaQuery;
    // All look-ups go to one path, so the body has to tell them apart: "abc" matches
    // "ids":["abc"], and "/Files/d" matches "path":"/Files/d".
    r.body_has = entry.starts_with('/') ? R"("path":")" + entry + "\"" : R"("ids":[")" + entry + "\"]";
    // `data` goes in as raw JSON, which lets a test answer with null as well as with an object.
    r.answers = {Answer::Json(R"({"code":0,"data":)" + data + "}")};
    fp.AddRule(std::move(r));
  }
  void FindsFile(const std::string& entry, const std::string& id) {
    Finds(entry, R"({"records":[{"id":")" + id + R"(","name":")" + id + R"(.bin","dataType":0,"fileSize":"10"}]})");
  }
  void Command(const std::string& cmd) {
    // `cmd` is pasted in unescaped, so a backslash and t in it reach vorn as a tab. The workDir is
    // sent in every answer, to show that it does not choose where the tool runs.
    fp.On("GET", kCmds, Answer::Json(R"({"code":0,"data":{"cmd":")" + cmd + R"(","workDir":"/elsewhere"}})"));
  }
  // The tool writes its arguments beside itself, so the file's existence proves that it ran.
  bool Started() const { return fs::exists(tools.path() / "argv"); }
  std::string Seen(const char* what) const { return ReadFile(tools.path() / what); }
};

// Without an error string it returns the whole output in a marker, so a failed comparison shows
// what came instead.
std::string ErrorText(const testsupport::RunResult& r) {
  auto env = Json(r.out);
  const jsonv::Value* e = env.get("data") ? env.get("data")->get("error") : nullptr;
  return e != nullptr && e->is_string() ? e->as_string() : "<no error in: " + r.out + ">";
}
// Gives -1 when the envelope has no error object, which no expected code equals.
double BusinessCode(const testsupport::RunResult& r) {
  auto env = Json(r.out);
  const jsonv::Value* e = env.get("error");
  return e != nullptr && e->is_object() ? e->get("detail")->get("business_code")->number() : -1;
}

TEST(DataDownloadOssutil, RunsThePlatformLineInTheTarget) {
  OssRig rig;
  // menuName and extra are here to be dropped: the command request below must not contain them.
  rig.Finds("abc", R"({"records":[{"id":"abc","name":"a.txt","dataType":0,"fileSize":"10","createTime":"2024-01-02",)"
                   R"("creator":"u1","path":"/Files/a.txt","menuName":"dropped","extra":{"x":1}}]})");
  // One look-up may return several records. The folder is left out, so only x reaches the command
  // request and the total is 2, not 3.
  rig.Finds("/Files/d/x.bin", R"({"records":[{"id":"x","name":"x.bin","dataType":0,"fileSize":2048,"path":"/Files/d/x.bin"},)"
                              R"({"id":"d","name":"d","dataType":1,"path":"/Files/d"}]})");
  rig.Command(kLine);
  rig.fp.ExpectEveryRuleUsed();
  // None of vorn's own variables reaches the tool, secret or not.
  for (const char* own : {"VORN_PAT", "VORN_TOKEN", "VORN_TERMINAL_TOKEN", "VORN_SOME_SETTING"}) {
    rig.env.SetEnv(own, "must-not-leak");
  }
  rig.env.SetEnv("OSS_SETTING", "passed-on");
  // Contains VORN_ but does not begin with it; only the prefix decides what is withheld.
  rig.env.SetEnv("MY_VORN_SETTING", "passed-on");
  // Two levels that the test does not create itself.
  const std::string target = rig.work.Path("out/dl");
  auto r = rig.Run({"-T", "ossutil", "-p", "abc,/Files/d/x.bin", "-t", target});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  auto env = Json(r.out);
  EXPECT_EQ(DataText(env), R"({"status":"ok","target":")" + target + R"(","total_count":2,"type":"ossutil"})");
  EXPECT_EQ(env.get("message")->as_string(), "downloaded 2 object(s) via ossutil to " + target);
  EXPECT_EQ(env.get("exit_code")->number(), 0);
  // The tool's lines, and nothing else, on standard error; each stream in order.
  auto lines = OutputLines(r.err);
  // Order holds only within a stream. "a" must come before "b", but err1 is on the other stream
  // and may land anywhere, hence the sort before the full comparison.
  EXPECT_LT(std::find(lines.begin(), lines.end(), "  a"), std::find(lines.begin(), lines.end(), "  b")) << r.err;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"  a", "  b", "  err1"})) << r.err;

  // One argument per line: the line was split into words, and the tool's own name is not among
  // them.
  EXPECT_EQ(rig.Seen("argv"), "cp\noss://bucket/dir/\n.\n-r\n--parallel=4\n");
  // canonical resolves links in the temporary path, which the tool's working folder may show in
  // resolved form.
  EXPECT_EQ(rig.Seen("cwd"), fs::canonical(target).string() + "\n") << "the server's workDir has no effect";
  const std::string child_env = "\n" + rig.Seen("env");  // every entry after a "\n"
  EXPECT_EQ(child_env.find("must-not-leak"), std::string::npos) << child_env;
  // The leading newline anchors the search to the start of a name, so MY_VORN_SETTING does not
  // match.
  EXPECT_EQ(child_env.find("\nVORN_"), std::string::npos) << child_env;
  EXPECT_NE(child_env.find("\nOSS_SETTING=passed-on\n"), std::string::npos) << child_env;
  EXPECT_NE(child_env.find("\nMY_VORN_SETTING=passed-on\n"), std::string::npos) << child_env;

  std::vector<std::string> bodies;
  for (const auto& q : rig.fp.Requests()) {
    bodies.push_back(q.body);
    if (q.path == kCmds) {
      EXPECT_EQ(q.raw_query, "env=cli&projectId=P001&system=web");
      EXPECT_EQ(q.Header("X-Domain-Code"), "P001");
    }
  }
  // The look-ups come first, in the order of the -p entries, then one command request for all
  // files together. The file list travels as the body of a GET. A fileSize of "10" is sent on as
  // the number 10, and a missing createTime or creator as "".
  EXPECT_EQ(bodies, (std::vector<std::string>{
                        R"({"projectId":"","zone":"bj","ids":["abc"]})",
                        R"({"projectId":"","zone":"bj","path":"/Files/d/x.bin"})",
                        R"({"files":[{"id":"abc","name":"a.txt","dataType":0,"fileSize":10,"createTime":"2024-01-02",)"
                        R"("creator":"u1","path":"/Files/a.txt"},{"id":"x","name":"x.bin","dataType":0,"fileSize":2048,)"
                        R"("createTime":"","creator":"","path":"/Files/d/x.bin"}]})",
                    }));
}

// Found first on PATH, without a current project: the line may name the
// found program by its full path, and the query carries no project.
TEST(DataDownloadOssutil, ToolFoundOnPathWithoutAProject) {
  OssRig rig(/*configured=*/false, /*with_project=*/false);
  // The fake's folder comes first so that it wins over an installed ossutil; the system folders
  // stay for the programs the script needs.
  rig.env.SetEnv("PATH", rig.tools.path().string() + ":/usr/bin:/bin");
  rig.FindsFile("abc", "abc");
  // A full path is accepted only because it is the very program vorn found; /usr/bin/ossutil is
  // refused in the test below.
  rig.Command(rig.tool + " cp oss://b/abc.bin .");
  auto r = rig.Run({"-T", "ossutil", "-p", "abc", "-t", "dl"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(rig.Seen("argv"), "cp\noss://b/abc.bin\n.\n");
  EXPECT_EQ(rig.Seen("cwd"), fs::canonical(rig.work.Path("dl")).string() + "\n");
  for (const auto& q : rig.fp.Requests()) {
    if (q.path == kCmds) {
      EXPECT_EQ(q.raw_query, "env=cli&system=web");
    }
  }
}

// Lines the platform may not make vorn run: refused before anything starts.
TEST(DataDownloadOssutil, RefusedLinesStartNothing) {
  struct Case {
    // Two sets of rules are covered. Some words are refused for ossutil in general (mv,
    // --endpoint), others only for a download (rm, -c). After that the source must be a storage
    // URI and the destination must stay inside the target.
    std::string cmd;
    // "<tool>" stands for the installed path, which is known only once the case's rig exists.
    std::string error;
  } cases[] = {
      {"ossutil mv oss://b/x .", "ossutil subcommand \"mv\" not in allowed list"},
      {"ossutil cp oss://b/x . --endpoint=x", "ossutil flag \"--endpoint\" not in whitelist"},
      {"ossutil cp oss://b/x . -", "ossutil flag \"-\" not in whitelist"},
      {"ossutil", "ossutil command too short; expected at least binary + subcommand"},
      {" \\t ", "empty ossutil command"},
      {"/usr/bin/ossutil cp oss://b/x .", "binary path mismatch: expected <tool>, got /usr/bin/ossutil"},
      {"ossutil rm oss://b/x", "ossutil subcommand \"rm\" not allowed for download"},
      {"ossutil cp oss://b/x . -c x", "ossutil flag \"-c\" not allowed for download"},
      {"ossutil cp oss://b/x /etc/passwd", "ossutil path \"/etc/passwd\" outside target directory"},
      {"ossutil cp oss://b/x ../x", "ossutil path \"../x\" outside target directory"},
      {"ossutil cp . oss://b/", "ossutil source \".\" must be a storage URI"},
  };
  for (const auto& c : cases) {
    // A new rig for each case, so an argv file left by one case cannot count for the next.
    OssRig rig;
    rig.FindsFile("abc", "abc");
    rig.Command(c.cmd);
    auto r = rig.Run({"-T", "ossutil", "-p", "abc", "-t", "dl"});
    std::string want = c.error;
    // 6 is the length of "<tool>".
    if (const size_t at = want.find("<tool>"); at != std::string::npos) want.replace(at, 6, rig.tool);
    EXPECT_EQ(r.exit_code, 7) << c.cmd << r.out;
    EXPECT_EQ(BusinessCode(r), 10099) << c.cmd;
    EXPECT_EQ(ErrorText(r), want) << c.cmd;
    EXPECT_FALSE(rig.Started()) << c.cmd;
    // The refusal is reported in the envelope on standard output, and no tool line was echoed.
    EXPECT_EQ(r.err, "") << c.cmd;
  }
}

// A failed run reports the exit status after every line was echoed.
TEST(DataDownloadOssutil, ToolFailsAfterItsLines) {
  OssRig rig;
  rig.FindsFile("abc", "abc");
  rig.Command(kLine);
  rig.env.SetEnv("FAKE_OSSUTIL_EXIT", "3");
  auto r = rig.Run({"-T", "ossutil", "-p", "abc", "-t", "dl"}, "table");
  EXPECT_EQ(r.exit_code, 7);
  auto lines = OutputLines(r.err);
  ASSERT_EQ(lines.size(), 6u) << r.err;
  // Sorts only the first three lines, where the two streams may mix. The error lines stay in
  // place, so one printed before the tool's output was finished would fail the test.
  std::sort(lines.begin(), lines.begin() + 3);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"  a", "  b", "  err1"}));
  // In the table format the error goes to standard error, after the echoed lines.
  EXPECT_EQ(lines[3], "Error: Unknown data module error: " + rig.tool + " execution failed: exit status 3");
  EXPECT_EQ(lines[4], "business_code: 10099");
}

// A line longer than 1 MiB ends the echo of its own stream only.
TEST(DataDownloadOssutil, OverlongLineEndsOnlyItsStream) {
  OssRig rig;
  rig.FindsFile("abc", "abc");
  rig.Command(kLine);
  rig.env.SetEnv("FAKE_OSSUTIL_BIG_LINE", "1");
  auto r = rig.Run({"-T", "ossutil", "-p", "abc", "-t", "dl"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // "a" and "b" belong to the stream with the long line and are lost with it; err1 is on the other
  // stream. The download still succeeds.
  EXPECT_EQ(r.err, "  err1\n");
}

// The tool's lines may carry names from the server: each is shown as one
// harmless line.
TEST(DataDownloadOssutil, ToolLinesCannotDriveTheTerminal) {
  OssRig rig;
  rig.FindsFile("abc", "abc");
  rig.Command(kLine);
  rig.env.SetEnv("FAKE_OSSUTIL_HOSTILE", "1");
  auto r = rig.Run({"-T", "ossutil", "-p", "abc", "-t", "dl"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto lines = OutputLines(r.err);
  // Escape, bell and carriage return appear as the visible symbols U+241B, U+2407 and U+240D, and
  // U+FFFD is the replacement character. The tab is kept. Because the carriage return is shown and
  // not sent, "forged" cannot overwrite the start of the line.
  std::vector<std::string> want = {"  \u241B]0;PWNED\u2407\u241B[2J\u240Dforged\uFFFDtxt\tcol", "  a", "  b", "  err1"};
  std::sort(lines.begin(), lines.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(lines, want) << r.err;
}

// Failures before any request: the target, and a tool that cannot run (the
// target is made all the same).
TEST(DataDownloadOssutil, NothingAskedWhenTheTargetOrToolFails) {
  struct Case {
    const char* label;
    std::string tool;  // tools.ossutil; "" none (and nothing on PATH)
    std::string target;
    // A bad target exits with 2 and code 10101, a tool that cannot run with 7 and 10099.
    int exit_code;
    double code;
    std::string error;
  } cases[] = {
      {"a folder as the tool", "<dir>", "dl", 7, 10099, "ossutil not available; install ossutil or configure its path"},
      {"a tool without execute bits", "<plain>", "dl", 7, 10099,
       "ossutil not available; install ossutil or configure its path"},
      {"no tool on PATH", "", "dl", 7, 10099, "ossutil not available; install ossutil or configure its path"},
      {"an empty target", "<tool>", "", 2, 10101, "create target directory: mkdir : No such file or directory"},
      {"a file as the target", "<tool>", "file.txt", 2, 10101, "target is not a directory: file.txt"},
  };
  for (const auto& c : cases) {
    // Starts without a configured tool; the markers in the case are turned into real paths below,
    // once the rig's folders exist.
    OssRig rig(false);
    std::string tool = c.tool;
    // This folder holds a runnable ossutil and is also put on PATH below, so falling back to PATH
    // would show up as a different result.
    if (tool == "<dir>") tool = rig.tools.path().string();
    if (tool == "<tool>") tool = rig.tool;
    if (tool == "<plain>") {
      tool = rig.tool;
      // Takes the execute bits from the installed copy itself, so the copy on PATH cannot run
      // either.
      fs::permissions(tool, fs::perms(0644));
    }
    if (!tool.empty()) {
      rig.Configure("current_project: P001\ntools:\n  ossutil: " + tool + "\n");
      // A configured tool that cannot run is never replaced by one on PATH.
      rig.env.SetEnv("PATH", rig.tools.path().string() + ":/usr/bin:/bin");
    }
    // Gives the last case an ordinary file where its target folder should be.
    rig.work.Write("file.txt", "x");
    auto r = rig.Run({"-T", "ossutil", "-p", "abc", "-t", c.target});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.label << r.out;
    EXPECT_EQ(BusinessCode(r), c.code) << c.label;
    EXPECT_EQ(ErrorText(r), c.error) << c.label;
    EXPECT_TRUE(rig.fp.Requests().empty()) << c.label;
    // Shows the order of steps: the target is made before the tool is checked, so it exists even
    // when the tool is refused.
    if (c.target == "dl") {
      EXPECT_TRUE(fs::is_directory(rig.work.Path("dl"))) << c.label;
    }
  }
}

// What the platform answers decides: files not found, only folders, no command.
TEST(DataDownloadOssutil, AnswersThatEndTheDownload) {
  struct Case {
    const char* label;
    // An empty list and null data both mean that the path was not found. Records that are all
    // folders give the same codes, but another message.
    std::string found;     // data of the look-up of /Files/d
    std::string command;   // data of the command request; "" none sent
    int exit_code;
    // Nothing to download is 10001, a record of the wrong shape 99999, and a missing command
    // 10099.
    double code;
    std::string error;
  } cases[] = {
      {"no record", R"({"records":[]})", "", 5, 10001, "file not found: /Files/d"},
      {"null data", "null", "", 5, 10001, "file not found: /Files/d"},
      {"folders only", R"({"records":[{"id":"d","name":"d","dataType":1}]})", "", 5, 10001, "no files found to download"},
      {"a record that cannot be read", R"({"records":[{"id":7}]})", "", 7, 99999,
       "unmarshal meta/query for /Files/d: cannot unmarshal number into field id of type string"},
      {"an empty command", R"({"records":[{"id":"f","name":"f","dataType":0}]})", R"({"cmd":""})", 7, 10099,
       "server returned empty download command"},
      {"no data", R"({"records":[{"id":"f","name":"f","dataType":0}]})", "null", 7, 10099,
       "server returned empty download command"},
  };
  for (const auto& c : cases) {
    OssRig rig;
    rig.Finds("/Files/d", c.found);
    // The rule is added only where the flow should get as far as the command request; the count
    // below checks that it does so exactly once.
    if (!c.command.empty()) rig.fp.On("GET", kCmds, Answer::Json(R"({"code":0,"data":)" + c.command + "}"));
    auto r = rig.Run({"-T", "ossutil", "-p", "/Files/d", "-t", "dl"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.label << r.out;
    EXPECT_EQ(BusinessCode(r), c.code) << c.label;
    EXPECT_EQ(ErrorText(r), c.error) << c.label;
    EXPECT_EQ(rig.fp.Count("GET", kCmds), c.command.empty() ? 0u : 1u) << c.label;
    // Whichever answer ended the download, the tool must not have been started.
    EXPECT_FALSE(rig.Started()) << c.label;
  }
}

}  // namespace
