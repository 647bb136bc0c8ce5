// vorn terminal read/create/upload/download/edit against the fake exec daemon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "container_fixture.h"
#include "planted_target.h"
#include "platform/path_text.h"

namespace {

using fake::Answer;
using terminaltest::BusinessCode;
using terminaltest::Container;
using terminaltest::DataJSON;

Answer File(std::string bytes) { return Answer::Text(std::move(bytes), 200, "application/octet-stream"); }
const Answer kNotFound = Answer::Text("not found", 404, "text/plain");

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(TerminalRead, ThePathTravelsFormEncoded) {
  Container k;
  k.Config();
  k.fx.OnDownload("/work/a b&c.txt", {File("hello")});
  auto r = k.Run({"terminal", "read", "/work/a b&c.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "hello\n");
  ASSERT_EQ(k.fx.Requests().size(), 1u);
  EXPECT_EQ(k.fx.Requests()[0].raw_query, "path=%2Fwork%2Fa+b%26c.txt");
}

TEST(TerminalRead, PathChoiceAndFailures) {
  struct Case {
    std::vector<std::string> args;
    Answer answer;
    std::string err;  // the first line on standard error; empty: success
  } cases[] = {
      {{"--path", " /work/n ", "/work/other"}, kNotFound, "Error: Failed to read container file: file not found: /work/n"},
      {{"--path", " ", "/work/n"}, kNotFound, "Error: Failed to read container file: --path is required"},
      {{"/work/n"}, Answer::Text(std::string(1000, 'x'), 500, "text/plain"),
       "Error: Failed to read container file: execd download HTTP 500: " + std::string(300, 'x')},
  };
  for (const auto& c : cases) {
    Container k;
    k.Config();
    if (c.err.find("--path") == std::string::npos) k.fx.OnDownload("/work/n", {c.answer});
    std::vector<std::string> args = {"terminal", "read"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = k.Run(args);
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_EQ(testsupport::OutputLines(r.err).at(0), c.err);
  }
}

TEST(TerminalRead, BytesAreRawInTheTableAndReplacedInJson) {
  Container k;
  k.Config();
  k.fx.OnDownload("/work/bin", {File("a\xff\xfe" "b")});
  auto table = k.Run({"terminal", "read", "-p", "/work/bin"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  EXPECT_EQ(table.out, "a\xff\xfe" "b\n");
  auto json = k.Run({"terminal", "read", "-p", "/work/bin", "--output", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(DataJSON(json), "{\"bytes\":4,\"content\":\"a\xEF\xBF\xBD\xEF\xBF\xBD" "b\",\"path\":\"/work/bin\"}");
}

TEST(TerminalDownload, MakesFoldersAndOverwrites) {
  Container k;
  k.Config();
  k.fx.OnDownload("/work/r.csv", {File("x,y\n1,2\n")});
  const auto target = k.s.env.home() / "out" / "sub" / "r.csv";
  for (const char* before : {"", "an older and longer file\n"}) {
    if (*before != '\0') {
      Spit(target, before);
      std::filesystem::permissions(target, std::filesystem::perms(0640));
    }
    auto r = k.Run({"terminal", "download", "-p", " /work/r.csv ", "-t", " out/sub/r.csv ", "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(DataJSON(r), R"({"bytes":8,"path":"/work/r.csv","status":"ok","target":"out/sub/r.csv"})");
    EXPECT_EQ(Slurp(target), "x,y\n1,2\n");
#ifndef _WIN32
    // A file overwritten keeps its permission bits.
    if (*before != '\0') {
      EXPECT_EQ(testsupport::FileMode(target), 0640u);
    }
#endif
  }
}

// What a run left in the home folder, less vorn's own folders.
std::vector<std::string> Made(const terminaltest::Container& k) {
  std::vector<std::string> made;
  for (auto& entry : k.s.env.outer().Tree()) {
    if (!entry.starts_with(".")) made.push_back(std::move(entry));
  }
  return made;
}

// Remote files and targets named in other letters than ASCII, relative or
// absolute: each target is made under its own name with the bytes received,
// and nothing else is.
TEST(TerminalDownload, NonAsciiTargets) {
  struct Case {
    std::string remote;
    std::string target;  // under the home folder; absolute: from its full path
    bool absolute;
    std::vector<std::string> made;
  } cases[] = {
      {"/work/r.csv", "目录/r.txt", false, {"目录", "目录/r.txt"}},
      {"/work/r.csv", "r 文.txt", true, {"r 文.txt"}},
      {"/work/样本 1.csv", "é/样本 1/样本 1.csv", false, {"é", "é/样本 1", "é/样本 1/样本 1.csv"}},
      {"/工作/Jörg.csv", "Jörg.csv", true, {"Jörg.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remote + " " + c.target);
    Container k;
    k.Config();
    k.fx.OnDownload(c.remote, {File("x,y\n")});
    const std::string target = c.absolute ? k.s.env.outer().Path(c.target) : c.target;
    auto r = k.Run({"terminal", "download", "-p", c.remote, "-t", target, "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(DataJSON(r), R"({"bytes":4,"path":)" + jsonv::Write(jsonv::Value(c.remote)) +
                               R"(,"status":"ok","target":)" + jsonv::Write(jsonv::Value(target)) + "}");
    EXPECT_EQ(Slurp(platform::Utf8Path(k.s.env.outer().Path(c.made.back()))), "x,y\n");
    EXPECT_EQ(Made(k), c.made);
  }
}

// A device named as the target is refused with the command's own error, as
// a file that is not a regular one (on Windows by its name, before anything
// is opened, also where Wine makes no device of it): nothing is written to
// it, nothing of its name is made, nothing is reported done.
TEST(TerminalDownload, DeviceTargetIsRefused) {
  const char* cases[] = {
#ifdef _WIN32
      "NUL", "aux.txt", "nul.txt", "COM1", "CON", "COM0", "LPT\u00b9", "conout$.log",
#else
      "/dev/null", "/dev/full",
#endif
  };
  for (const char* target : cases) {
    SCOPED_TRACE(target);
    Container k;
    k.Config();
    k.fx.OnDownload("/work/r.csv", {File("x,y\n")});
    auto r = k.Run({"terminal", "download", "-p", "/work/r.csv", "-t", target, "--output", "json"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(BusinessCode(r), 83008);
    EXPECT_EQ(DataJSON(r), R"({"error":"write local file: )" + std::string(target) + R"( is not a regular file"})");
    EXPECT_EQ(r.out.find(R"("ok")"), std::string::npos) << r.out;
    EXPECT_EQ(Made(k), std::vector<std::string>{});
  }
}

// A target ending in a dot: Windows would write it without the dot, so it
// is refused there before the file is asked for; elsewhere it is written
// under its name.
TEST(TerminalDownload, TargetEndingInADot) {
  for (const std::string target : {"r.txt.", "目录/r.txt."}) {
    SCOPED_TRACE(target);
    Container k;
    k.Config();
#ifdef _WIN32
    auto r = k.Run({"terminal", "download", "-p", "/work/r.csv", "-t", target, "--output", "json"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(BusinessCode(r), 83008);
    EXPECT_EQ(DataJSON(r), R"({"error":"write local file: invalid local file name \")" + target + R"(\""})");
    EXPECT_EQ(k.fx.Requests().size(), 0u);
    EXPECT_EQ(Made(k), std::vector<std::string>{});
#else
    k.fx.OnDownload("/work/r.csv", {File("x,y\n")});
    auto r = k.Run({"terminal", "download", "-p", "/work/r.csv", "-t", target, "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Slurp(k.s.env.home() / target), "x,y\n");
#endif
  }
}

// A file more than 300 characters deep below the home folder is written,
// through folders made for it, and read back for an upload: on Windows
// through the long form of the path, which the output never shows.
TEST(TerminalFiles, DeepPathWrittenAndReadBack) {
  // 24 folders of 13 characters (two of them Chinese) and the file: 322
  // characters below the home folder.
  std::string rel = "deep";
  for (int i = 10; i < 34; ++i) rel += "/folder-" + std::to_string(i) + "-样本";
  rel += "/r.csv";
  Container k;
  k.Config();
  k.fx.OnDownload("/work/r.csv", {File("x,y\n1,2\n")});
  k.fx.OnMkdir({Answer::Json("{}")});
  k.fx.OnUpload({Answer::Json("{}", 201)});
  auto down = k.Run({"terminal", "download", "-p", "/work/r.csv", "-t", rel, "--output", "json"});
  ASSERT_EQ(down.exit_code, 0) << down.err;
  EXPECT_EQ(DataJSON(down), R"({"bytes":8,"path":"/work/r.csv","status":"ok","target":")" + rel + R"("})");
  const std::string absolute = k.s.env.outer().Path(rel);
  EXPECT_EQ(Slurp(platform::Utf8Path(absolute)), "x,y\n1,2\n");

  auto up = k.Run({"terminal", "upload", "-p", "/work/back.csv", "-f", absolute, "--output", "json"});
  ASSERT_EQ(up.exit_code, 0) << up.err;
  EXPECT_EQ(DataJSON(up), R"({"bytes":8,"file":)" + jsonv::Write(jsonv::Value(absolute)) +
                              R"(,"path":"/work/back.csv","status":"ok"})");
  EXPECT_EQ(k.fx.RequestsTo("POST", "/files/upload").at(0).parts.at(1).data, "x,y\n1,2\n");
}

// A file over the limit, one whose body breaks off or whose connection is
// reset, or one whose answer announces a length past the 64-bit range or
// two lengths that differ (a broken transfer, whatever the body then
// brings) never lands locally and is never edited: the local file from
// before stays as it was, permission bits included, and alone.
TEST(TerminalDownload, NoPartialFileIsEverUsed) {
  auto with_lengths = [](std::string body, std::vector<std::string> lengths) {
    Answer a = File(std::move(body));
    for (auto& n : lengths) a.Header("Content-Length", std::move(n));
    return a;
  };
  Answer reset = Answer::Generated(400000, 300000);
  reset.misbehave = fake::Misbehave::ResetAfterCut;
  struct Case {
    Answer answer;
    std::string error;  // the JSON text of the error, or how it starts ("...")
  } cases[] = {
      {Answer::Generated((int64_t{32} << 20) + 1), "execd download: file larger than 32 MiB"},
      {Answer::Generated(4000, 1000), "execd download: ..."},
      {reset, "execd download: ..."},
      {with_lengths("hello", {"9223372036854775808"}),
       R"(execd download: ill-formed answer: Content-Length \"9223372036854775808\" is out of range)"},
      {with_lengths("1234567", {"5", "7"}), "execd download: ill-formed answer: differing Content-Length values 5 and 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Container k("", fake::Options::Raw());
    k.Config();
    k.fx.OnDownload("/work/big", {c.answer});
    const auto target = k.s.env.home() / "big";
    Spit(target, "kept");
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    auto r = k.Run({"terminal", "download", "-p", "/work/big", "-t", "big", "--output", "json"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(BusinessCode(r), 83008);
    if (c.error.ends_with("...")) {
      EXPECT_THAT(DataJSON(r), testing::StartsWith(R"({"error":")" + c.error.substr(0, c.error.size() - 3)));
    } else {
      EXPECT_EQ(DataJSON(r), R"({"error":")" + c.error + R"("})");
    }
    EXPECT_EQ(Slurp(target), "kept");
#ifndef _WIN32
    EXPECT_EQ(testsupport::FileMode(target), 0640u);
#endif
    EXPECT_EQ(Made(k), std::vector<std::string>{"big"});
    auto e = k.Run({"terminal", "edit", "-p", "/work/big", "--old", "a", "--new", "b"});
    EXPECT_EQ(e.exit_code, 1);
    EXPECT_TRUE(k.fx.RequestsTo("POST", "/files/upload").empty());
  }
  {
    Container k;
    k.Config();
    k.fx.OnDownload("/work/big", {cases[0].answer});
    auto r = k.Run({"terminal", "read", "/work/big"});
    EXPECT_THAT(r.err, testing::StartsWith("Error: Failed to read container file: execd download: file larger than 32 MiB\n"));
  }
}

// A link or a FIFO at the target is refused with the command's own error:
// the link's file is neither written nor made, the FIFO never blocks.
TEST(TerminalDownload, PlantedTargetIsRefused) {
  for (const auto& c : plantedtest::kPlantCases) {
    SCOPED_TRACE(c.name);
    Container k;
    k.Config();
    k.fx.OnDownload("/work/r.csv", {File("x,y\n")});
    const auto target = k.s.env.home() / "r.csv";
    const auto victim = k.s.env.home() / "victim";
    plantedtest::PlantAt(c.plant, target, victim);
    auto r = k.s.env.Run({"terminal", "download", "-p", "/work/r.csv", "-t", "r.csv", "--output", "json"}, "",
                         testsupport::kRunLimit);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(BusinessCode(r), 83008);
    EXPECT_EQ(DataJSON(r), R"({"error":"write local file: )" + plantedtest::Refusal(c.plant, "r.csv") + "\"}");
    plantedtest::ExpectUntouched(c.plant, target, victim);
  }
}

TEST(TerminalUpload, ShellScriptsGoInWithLFUnderTheirFolder) {
  Container k;
  k.Config();
  k.fx.OnMkdir({Answer::Json("{}")});
  k.fx.OnUpload({Answer::Json("{}", 201)});
  Spit(k.s.env.home() / "run.sh", "a\r\nb\r\n");
  auto r = k.Run({"terminal", "upload", "-p", " /work/d/run.SH ", "-f", " run.sh ", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DataJSON(r), R"({"bytes":4,"file":"run.sh","path":"/work/d/run.SH","status":"ok"})");
  auto reqs = k.fx.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, "/directories");
  EXPECT_EQ(reqs[0].body, R"({"/work/d":{"mode":755}})");
  ASSERT_EQ(reqs[1].parts.size(), 2u);
  const auto& meta = reqs[1].parts[0];
  EXPECT_EQ(std::vector<std::string>({meta.name, meta.filename, meta.content_type, meta.data}),
            std::vector<std::string>({"metadata", "metadata.json", "application/json",
                                      R"({"mode":644,"path":"/work/d/run.SH"})"}));
  const auto& file = reqs[1].parts[1];
  EXPECT_EQ(std::vector<std::string>({file.name, file.filename, file.content_type, file.data}),
            std::vector<std::string>({"file", "file.bin", "application/octet-stream", "a\nb\n"}));
}

TEST(TerminalUpload, Failures) {
  struct Case {
    std::vector<std::string> args;
    bool daemon;  // the daemon is reached (and answers 204)
    std::string err;
  } cases[] = {
      {{"-p", "/work/x.csv", "-f", "data.csv"}, true, "Error: Failed to write container file: execd upload HTTP 204: "},
      {{"-p", "/work/x.csv"}, false, "Error: Failed to write container file: --path and --file are required"},
      {{"-p", "/work/x.csv", "-f", "missing.csv"}, false,
       "Error: Failed to write container file: read local file: open missing.csv: no such file or directory"},
  };
  for (const auto& c : cases) {
    Container k;
    k.Config();
    Spit(k.s.env.home() / "data.csv", "a\r\n");
    if (c.daemon) {
      k.fx.OnMkdir({Answer::Json("{}")});
      k.fx.OnUpload({Answer::Text("", 204, "text/plain")});
    }
    std::vector<std::string> args = {"terminal", "upload"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = k.Run(args);
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_EQ(testsupport::OutputLines(r.err).at(0), c.err);
    if (c.daemon) {
      EXPECT_EQ(k.fx.RequestsTo("POST", "/files/upload").at(0).parts.at(1).data, "a\r\n");
    }
  }
}

TEST(TerminalCreate, ContentFromTheFlagOrStandardInput) {
  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
    std::string path;  // as sent
    std::string bytes;
  } cases[] = {
      {{"-p", "/work/a.txt", "-c", "-"}, "from\nstdin", "/work/a.txt", "from\nstdin"},
      {{"-p", "/work/a.txt", "-c", "-x"}, "", "/work/a.txt", "-x"},
      {{"-p", "/work/empty.txt"}, "", "/work/empty.txt", ""},
      {{"-p", " /work/b.txt"}, "", " /work/b.txt", ""},  // not trimmed
  };
  for (const auto& c : cases) {
    Container k;
    k.Config();
    k.fx.OnMkdir({Answer::Json("{}")});
    k.fx.OnUpload({Answer::Json("{}")});
    std::vector<std::string> args = {"terminal", "create", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = k.Run(args, c.stdin_text);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto up = k.fx.RequestsTo("POST", "/files/upload");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].parts.at(1).data, c.bytes);
    EXPECT_EQ(DataJSON(r), R"({"bytes":)" + std::to_string(c.bytes.size()) + R"(,"path":")" + c.path +
                               R"(","status":"ok"})");
  }
}

TEST(TerminalEdit, ReplacesExactTextOnly) {
  struct Case {
    std::string file;
    std::vector<std::string> args;
    std::string uploaded;  // empty: no upload
    int exit_code;
    std::string data;
  } cases[] = {
      {"aaa", {"--old", "aa"}, "a", 0, R"({"path":"/work/f","replacements":1,"status":"ok"})"},
      {"x x x", {"--old", "x", "--new", "y"}, "", 2,
       R"({"error":"ambiguous match: old string occurs 3 times in /work/f; extend --old to a unique snippet or pass )"
       R"(--replace-all"})"},
      {"x x x", {"--old", "x", "--new", "yy", "--replace-all"}, "yy yy yy", 0,
       R"({"path":"/work/f","replacements":3,"status":"ok"})"},
      {"abc", {"--old", "zz"}, "", 2, R"({"error":"no match for old string in /work/f"})"},
  };
  for (const auto& c : cases) {
    Container k;
    k.Config();
    k.fx.OnDownload("/work/f", {File(c.file)});
    if (!c.uploaded.empty()) k.fx.OnUpload({Answer::Json("{}")});
    std::vector<std::string> args = {"terminal", "edit", "-p", "/work/f", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = k.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.data << r.err;
    EXPECT_EQ(DataJSON(r), c.data);
    auto up = k.fx.RequestsTo("POST", "/files/upload");
    if (c.uploaded.empty()) {
      EXPECT_TRUE(up.empty());
      EXPECT_EQ(BusinessCode(r), 83010);
    } else {
      ASSERT_EQ(up.size(), 1u);
      EXPECT_EQ(up[0].parts.at(1).data, c.uploaded);
    }
  }
}

TEST(TerminalEdit, AMissingFileIsAWriteFailure) {
  Container k;
  k.Config();
  k.fx.OnDownload("/work/n", {kNotFound});
  auto r = k.Run({"terminal", "edit", "-p", "/work/n", "--old", "a", "--output", "json"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(BusinessCode(r), 83009);
  EXPECT_EQ(DataJSON(r), R"({"error":"file not found: /work/n"})");
}

}  // namespace
