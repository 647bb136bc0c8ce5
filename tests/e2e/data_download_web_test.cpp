// `vorn data download --type web` end to end: the download requests, the
// files written, the per-file results and the envelope in each format.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "data_download_rig.h"
#include "planted_target.h"
#include "platform/path_text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using dltest::DataText;
using dltest::InJson;
using dltest::Json;
using dltest::Local;
using dltest::Result;
using fake::Answer;

// Three files, the second refused by the platform with a long page: the
// others are written, the envelope reports a partial failure.
TEST(DataDownloadWeb, ThreeFilesTheSecondRefused) {
  dltest::Rig rig;
  rig.File("/Files/raw/a.bin", "f1", "a.bin", 70000);
  rig.File("/Files/raw/b.txt", "f2", "b.txt");
  // A file of size 0 is a success like the others and must appear on disk as an empty file.
  rig.File("/Files/raw/c.txt", "f3", "c.txt", 0);
  rig.Serve("f1", Answer::Generated(70000));
  // The first 4096 bytes are 3 blanks, 4090 letters and 3 blanks.
  rig.Serve("f2", Answer::Text("\n  " + std::string(4090, 'e') + "  \t" + std::string(2000, 'z'), 404));
  rig.Serve("f3", Answer::Generated(0));
  rig.fp.ExpectEveryRuleUsed();
  const std::string dir = rig.work.Path("out");
  auto r = rig.Run({"-T", "web", "-t", dir, "-p", "/Files/raw/a.bin,/Files/raw/b.txt,/Files/raw/c.txt"});
  // A partial failure does not change the exit code of the process; the 1 is in the envelope.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto env = Json(r.out);
  ASSERT_TRUE(env.is_object()) << r.out;
  EXPECT_EQ(env.get("exit_code")->number(), 1);
  EXPECT_EQ(env.get("message")->as_string(), "部分文件下载失败");
  EXPECT_TRUE(env.get("error")->is_null());
  // The refusal's page is cut to 4096 bytes first and then trimmed at both ends: 3 blanks + 4090
  // letters + 3 blanks leaves the 4090 letters. Trimming first would let some of the z's into the
  // message. A failed file has an empty local_path and size 0.
  EXPECT_EQ(DataText(env), R"({"failed_count":1,"files":[)" + Result("/Files/raw/a.bin", "a.bin", Local(dir, "a.bin"), 70000) +
                               "," + Result("/Files/raw/b.txt", "b.txt", "", 0, "HTTP 404: " + std::string(4090, 'e')) +
                               "," + Result("/Files/raw/c.txt", "c.txt", Local(dir, "c.txt"), 0) +
                               R"(],"status":"completed","success_count":2,"target":")" + InJson(dir) +
                               R"(","total_count":3,"type":"web"})");
  EXPECT_EQ(testsupport::ReadFile(dir + "/a.bin"), fake::PatternText(0, 70000));
  EXPECT_FALSE(fs::exists(dir + "/b.txt"));
  // Asserted before the size is read, because fs::file_size throws on a missing file.
  ASSERT_TRUE(fs::is_regular_file(dir + "/c.txt"));
  EXPECT_EQ(fs::file_size(dir + "/c.txt"), 0u);

  size_t downloads = 0;
  for (const auto& q : rig.fp.Requests()) {
    if (q.path != dltest::kDownloadFile) continue;
    // Each download is counted, but the details are checked on the first one. It must be f1, so
    // the files are fetched in the order of --path.
    if (downloads++ > 0) continue;
    EXPECT_EQ(q.raw_query, "id=f1&projectId=P001&zone=bj");
    EXPECT_EQ(q.Header("X-Domain-Code"), "P001");
    EXPECT_EQ(q.Header("X-Domain-Type"), "21");
    EXPECT_EQ(q.Header("X-Zone"), "bj");
    EXPECT_EQ(q.Header("X-Client-App"), "vorn-cloud-cli");
    EXPECT_EQ(q.Header("X-Access-Token"), "tok");
    // The project travels in the query and in X-Domain-Code, not under a header of its own name.
    EXPECT_FALSE(q.HasHeader("projectId"));
  }
  // Three requests for three files: the refused one is not asked for again, and it does not keep
  // the third from being fetched.
  EXPECT_EQ(downloads, 3u);
}

// The message tells three outcomes apart: all written, some written, none written. The exit_code
// does not, being 1 for a partial failure as well as for a total one.
TEST(DataDownloadWeb, BatchOutcomes) {
  struct Case {
    const char* label;
    // In Generated(100000, 60000) the body ends after 60000 of its 100000 bytes, and with 0 as the
    // second number none of them arrive.
    Answer first, second;
    const char* message;
    int exit_code;
    bool first_ok, second_ok;
  } cases[] = {
      {"all written", Answer::Generated(5), Answer::Generated(100000), "下载完成", 0, true, true},
      {"cut short", Answer::Generated(5), Answer::Generated(100000, 60000), "部分文件下载失败", 1, true, false},
      {"none written", Answer::Json(R"({"code":500})", 500), Answer::Generated(100000, 0), "下载失败", 1, false,
       false},
  };
  for (const auto& c : cases) {
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt");
    rig.File("/Files/b.txt", "f2", "b.txt");
    rig.Serve("f1", c.first);
    rig.Serve("f2", c.second);
    auto r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/a.txt,/Files/b.txt"});
    ASSERT_EQ(r.exit_code, 0) << c.label << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("message")->as_string(), c.message) << c.label;
    EXPECT_EQ(env.get("exit_code")->number(), c.exit_code) << c.label;
    const auto& files = env.get("data")->get("files")->as_array();
    // Asserted, since the loop below indexes both entries. They stand in the order of --path.
    ASSERT_EQ(files.size(), 2u);
    bool ok[] = {c.first_ok, c.second_ok};
    for (size_t i = 0; i < 2; ++i) {
      const std::string local = rig.work.Path(i == 0 ? "dl/a.txt" : "dl/b.txt");
      EXPECT_EQ(files[i].get("status")->as_string(), ok[i] ? "success" : "failed") << c.label << i;
      // For the body cut short this covers the bytes that had already arrived: 60000 of them must
      // not stay behind as b.txt.
      EXPECT_EQ(fs::exists(local), ok[i]) << c.label << i << " a failed file leaves nothing";
      if (!ok[i]) {
        EXPECT_NE(files[i].get("message")->as_string(), "") << c.label << i;
      }
    }
    if (c.second_ok) {
      EXPECT_EQ(testsupport::ReadFile(rig.work.Path("dl/b.txt")), fake::PatternText(0, 100000));
    }
  }
}

// What the platform names a file never reaches outside the target folder,
// and one batch writes each local file once; a file from before is replaced.
TEST(DataDownloadWeb, LocalNamesAndOneWritePerFile) {
  dltest::Rig rig;
  // The last part of the name is what counts: "raw/2024/a.txt" lands as a.txt directly in the
  // target folder, without the folders raw and 2024.
  rig.File("/Files/raw/a.txt", "f1", "raw/2024/a.txt");
  rig.File("/Files/raw/up", "f2", "..");
  // Has the same local name as f1. The first file of the batch keeps the name, and this one fails
  // instead of overwriting it.
  rig.File("/Files/raw/again.txt", "f3", "a.txt");
  // Four backslashes here are two in the JSON and one in the name, sub\old.txt. The backslash cuts
  // like a slash on every system, so the file lands as old.txt.
  rig.File("/Files/raw/old.txt", "f4", "sub\\\\old.txt");
  // No answer is registered for f2 and f3: both are to fail on their local names, before a
  // download request.
  rig.Serve("f1", Answer::Generated(7));
  rig.Serve("f4", Answer::Generated(3));
  rig.fp.ExpectEveryRuleUsed();
  const std::string dir = rig.work.Path("dl");
  // Longer than the 3 bytes that replace it, so any rest of the old content would show. The mode
  // 0640 differs from what a new file gets under a common umask such as 022.
  rig.work.Write("dl/old.txt", "an older file, longer than the new one", 0640);
  auto r = rig.Run({"-T", "web", "-t", dir, "-p", "/Files/raw/a.txt,/Files/raw/up,/Files/raw/again.txt,/Files/raw/old.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto env = Json(r.out);
  EXPECT_EQ(env.get("message")->as_string(), "部分文件下载失败");
  const auto& files = env.get("data")->get("files")->as_array();
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(jsonv::Write(files[0]), Result("/Files/raw/a.txt", "raw/2024/a.txt", Local(dir, "a.txt"), 7));
  // Result takes the message as JSON text, so the quotes in it are already escaped.
  EXPECT_EQ(jsonv::Write(files[1]), Result("/Files/raw/up", "..", "", 0, R"(invalid local file name \"..\")"));
  EXPECT_EQ(jsonv::Write(files[2]),
            Result("/Files/raw/again.txt", "a.txt", "", 0,
                   InJson("local file " + Local(dir, "a.txt") + " already written in this batch")));
  EXPECT_EQ(jsonv::Write(files[3]), Result("/Files/raw/old.txt", "sub\\\\old.txt", Local(dir, "old.txt"), 3));
  EXPECT_EQ(testsupport::ReadFile(dir + "/a.txt"), fake::PatternText(0, 7));
  EXPECT_EQ(testsupport::ReadFile(dir + "/old.txt"), fake::PatternText(0, 3));
#ifndef _WIN32
  // The file replaced keeps its permission bits; a new one has the usual
  // ones (0666 less the umask).
  EXPECT_EQ(testsupport::FileMode(dir + "/old.txt"), 0640u);
  // The umask can be read only by setting it, so it is set to 022 for a moment and put back at
  // once. The command inherits the same value.
  const mode_t umask_bits = ::umask(022);
  ::umask(umask_bits);
  // With a umask of 022, for example, this is 0666 & ~022 = 0644.
  EXPECT_EQ(testsupport::FileMode(dir + "/a.txt"), 0666u & ~umask_bits);
#endif
  EXPECT_EQ(rig.Downloads(), 2u);
  std::vector<std::string> entries;
  // The listing covers the whole working directory, so a temporary file left behind or a file
  // written outside dl would show. It is sorted because the iterator gives no fixed order.
  for (const auto& e : fs::recursive_directory_iterator(rig.work.path())) entries.push_back(e.path().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{dir, Local(dir, "a.txt"), Local(dir, "old.txt")}));
}

// Names in other letters than ASCII, of the remote file and of the target
// folder, reach the disk as they are: each file is made under its own name
// with the served bytes, and nothing else is made.
TEST(DataDownloadWeb, NonAsciiNamesLandAsTheyAre) {
  struct Case {
    std::string target, name;
  } cases[] = {
      {"out", "样本.txt"},
      {"é", "a.txt"},
      {"目录 1", "样本 2.fa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " " + c.name);
    dltest::Rig rig;
    rig.File("/Files/" + c.name, "f1", c.name, 5);
    rig.Serve("f1", Answer::Generated(5));
    auto r = rig.Run({"-T", "web", "-t", c.target, "-p", "/Files/" + c.name});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto env = Json(r.out);
    EXPECT_EQ(env.get("message")->as_string(), "下载完成") << r.out;
    EXPECT_EQ(jsonv::Write(env.get("data")->get("files")->as_array().at(0)),
              Result("/Files/" + c.name, c.name, Local(c.target, c.name), 5));
    // On Windows a path made from a plain narrow string is read in the system's code page, so the
    // UTF-8 name needs a conversion of its own.
    EXPECT_EQ(testsupport::ReadFile(platform::Utf8Path(rig.work.Path(c.target + "/" + c.name))),
              fake::PatternText(0, 5));
    EXPECT_EQ(rig.work.Tree(), (std::vector<std::string>{c.target, c.target + "/" + c.name}));
  }
}

// Names Windows would write under another one (without their last dot or
// blank, over another file of the batch or of the user's) or refuses
// (? * < > " |): on Windows each fails as an invalid local name before its
// bytes are asked for, and the user's file of the shorter name stays as it
// was; elsewhere each is a file of its own.
TEST(DataDownloadWeb, NamesWindowsWouldChange) {
  // The position in this table ties everything together: case i is found at /Files/n<i>, has the
  // id f<i> and is 10 + i bytes long.
  struct Case {
    std::string name;
    // Compared with the parsed message, so the quotes stand here as they are, without JSON
    // escapes.
    std::string refusal;  // on Windows; empty: written there too
  } cases[] = {
      {"x.txt", ""},
      {"x.txt.", R"(invalid local file name "x.txt.")"},
      {"x.txt ", R"(invalid local file name "x.txt ")"},
      {"报告.pdf", ""},
      {"报告.pdf.", R"(invalid local file name "报告.pdf.")"},
      {"keep.txt.", R"(invalid local file name "keep.txt.")"},
      {"q?.txt", R"(invalid local file name "q?.txt")"},
      {"a*.txt", R"(invalid local file name "a*.txt")"},
      {"a<b.txt", R"(invalid local file name "a<b.txt")"},
      {"a>b.txt", R"(invalid local file name "a>b.txt")"},
      {"a\"b.txt", R"(invalid local file name "a\"b.txt")"},
      {"a|b.txt", R"(invalid local file name "a|b.txt")"},
  };
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  dltest::Rig rig;
  // On Windows "keep.txt." would fall on this file, which is why its content is checked again at
  // the end.
  rig.work.Write("dl/keep.txt", "mine");
  std::string paths;
  std::vector<std::string> tree = {"dl", "dl/keep.txt"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string n = std::to_string(i);
    // File() puts its own quotes around the name, so the outer pair is cut off and the escapes
    // stay: a"b.txt is passed on as a\"b.txt.
    const std::string json_name = jsonv::Write(jsonv::Value(c.name));
    // The differing sizes reveal a file written over another: x.txt has 10 bytes and "x.txt." has
    // 11. The path holds just the number, so the local name can come from nowhere but the record.
    rig.File("/Files/n" + n, "f" + n, json_name.substr(1, json_name.size() - 2), 10 + i);
    const bool written = !kWindows || c.refusal.empty();
    if (written) {
      // A refused name gets no answer registered, in keeping with its being turned down before its
      // bytes are asked for.
      rig.Serve("f" + n, Answer::Generated(10 + i));
      tree.push_back("dl/" + c.name);
    }
    paths += (i == 0 ? "" : ",") + std::string("/Files/n") + n;
  }
  rig.fp.ExpectEveryRuleUsed();
  auto r = rig.Run({"-T", "web", "-t", "dl", "-p", paths});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto env = Json(r.out);
  const auto& files = env.get("data")->get("files")->as_array();
  ASSERT_EQ(files.size(), std::size(cases)) << r.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const bool written = !kWindows || c.refusal.empty();
    EXPECT_EQ(files[i].get("status")->as_string(), written ? "success" : "failed");
    EXPECT_EQ(files[i].get("local_path")->as_string(), written ? Local("dl", c.name) : "");
    if (!written) {
      EXPECT_EQ(files[i].get("message")->as_string(), c.refusal);
    } else {
      EXPECT_EQ(testsupport::ReadFile(platform::Utf8Path(rig.work.Path("dl/" + c.name))),
                fake::PatternText(0, 10 + i));
    }
  }
  // On Windows the two names without a refusal, x.txt and 报告.pdf, are fetched; elsewhere all of
  // them are.
  EXPECT_EQ(rig.Downloads(), kWindows ? 2u : std::size(cases));
  EXPECT_EQ(testsupport::ReadFile(rig.work.Path("dl/keep.txt")), "mine");
  // The expected entries were added in the order of the cases, so they are sorted before the
  // comparison.
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(rig.work.Tree(), tree);
}

// A target folder ending in a dot: Windows would make it without the dot,
// so there it is refused before anything is fetched; elsewhere the files go
// into the folder so named.
TEST(DataDownloadWeb, TargetEndingInADot) {
  dltest::Rig rig;
  rig.File("/Files/a.txt", "f1", "a.txt");
#ifdef _WIN32
  auto r = rig.Run({"-T", "web", "-t", "out.", "-p", "/Files/a.txt"});
  // A target folder that cannot be used ends the whole command with exit code 7, while a single
  // refused file name just fails that file.
  EXPECT_EQ(r.exit_code, 7);
  auto env = Json(r.out);
  EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 99999);
  EXPECT_EQ(DataText(env), R"({"error":"create target dir: invalid local file name \"out.\""})");
  EXPECT_EQ(rig.Downloads(), 0u);
  // Not even a folder named "out" may be left behind.
  EXPECT_EQ(rig.work.Tree(), std::vector<std::string>{});
#else
  rig.Serve("f1", Answer::Generated(4));
  auto r = rig.Run({"-T", "web", "-t", "out.", "-p", "/Files/a.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(rig.work.Path("out./a.txt")), fake::PatternText(0, 4));
#endif
}

// Covers a target that is not given and one made of blanks. Both are reported as the full path of
// the working directory, not as empty text or a dot.
TEST(DataDownloadWeb, BlankTargetIsTheWorkingDirectory) {
  for (const char* target : {"", "  "}) {
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt");
    rig.Serve("f1", Answer::Generated(4));
    std::vector<std::string> args = {"-T", "web", "-p", "/Files/a.txt"};
    // The empty text stands for leaving -t out; the blanks are passed on as they are.
    if (*target) args.insert(args.end(), {"-t", target});
    auto r = rig.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Resolved first, because the path of a temporary folder may lead through a link while the
    // command reports the resolved one.
    const std::string cwd = fs::canonical(rig.work.path()).string();
    auto env = Json(r.out);
    EXPECT_EQ(env.get("data")->get("target")->as_string(), cwd) << "[" << target << "]";
    EXPECT_EQ(env.get("data")->get("files")->as_array().at(0).get("local_path")->as_string(), Local(cwd, "a.txt"));
    EXPECT_EQ(testsupport::ReadFile(rig.work.Path("a.txt")), fake::PatternText(0, 4));
  }
}

TEST(DataDownloadWeb, DebugLineNamesURLAndLocalFile) {
  dltest::Rig rig;
  rig.File("/Files/a.txt", "f1", "a.txt");
  rig.Serve("f1", Answer::Generated(4));
  auto r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/a.txt", "--debug"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The whole line is expected, with the full query and the local file as a path relative to the
  // working directory, the way the target was given.
  const std::string line =
      "[debug] download " + rig.fp.BaseURL() + "/api/data/file/downloadFile?id=f1&projectId=P001&zone=bj -> " + Local("dl", "a.txt") + "\n";
  EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
}

TEST(DataDownloadWeb, TargetThatCannotBeMade) {
  dltest::Rig rig;
  rig.File("/Files/a.txt", "f1", "a.txt");
  // A regular file stands where the folder should be made.
  const std::string file = rig.work.Write("taken", "x");
  auto r = rig.Run({"-T", "web", "-t", file, "-p", "/Files/a.txt"});
  EXPECT_EQ(r.exit_code, 7);
  auto env = Json(r.out);
  EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 99999);
  EXPECT_EQ(DataText(env), R"({"error":"create target dir: mkdir )" + InJson(file) + R"(: not a directory"})");
  // The target folder is made before the first download, so this failure costs no transfer.
  EXPECT_EQ(rig.Downloads(), 0u);
}

// The table and NDJSON forms of the result; no progress is written anywhere.
TEST(DataDownloadWeb, TableAndNdjson) {
  dltest::Rig rig;
  rig.File("/Files/a.txt", "f1", "a.txt");
  rig.Serve("f1", Answer::Generated(4));
  auto r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/a.txt"}, "table");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Replaces the first "dl/a.txt", 8 characters long. The text must contain it, or replace()
  // throws. In the table the name is as long with either separator, so the columns still line up.
  const auto shown = [](std::string text, const std::string& local) {  // dl/a.txt as vorn names it
    text.replace(text.find("dl/a.txt"), 8, local);
    return text;
  };
  EXPECT_EQ(r.out, shown(R"(+--------------+------------------------------------------------------------------------------+
|KEY           |                                                                        VALUE |
+--------------+------------------------------------------------------------------------------+
|failed_count  |                                                                            0 |
|files         |[map[local_path:dl/a.txt name:a.txt path:/Files/a.txt size:4 status:success]] |
|status        |                                                                    completed |
|success_count |                                                                            1 |
|target        |                                                                           dl |
|total_count   |                                                                            1 |
|type          |                                                                          web |
+--------------+------------------------------------------------------------------------------+
)",
                         Local("dl", "a.txt")));

  // The same rig is used again, so this run writes over the dl/a.txt of the first one and must
  // succeed all the same.
  r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/a.txt"}, "ndjson");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // One line holds the complete result and a second closes the stream with the totals. The
  // backslash of a Windows path is doubled here because the line is JSON, which the table is not.
  EXPECT_EQ(r.out,
            shown(R"({"failed_count":0,"files":[{"path":"/Files/a.txt","name":"a.txt","local_path":"dl/a.txt","size":4,)"
                  R"("status":"success"}],"status":"completed","success_count":1,"target":"dl","total_count":1,)"
                  R"("type":"web"})"
                  "\n"
                  R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})"
                  "\n",
                  InJson(Local("dl", "a.txt"))));
}

// A link or a FIFO where a file is to land fails that file: nothing is
// written through the link, the FIFO never blocks, and neither is removed.
TEST(DataDownloadWeb, PlantedLocalFileIsRefused) {
  for (const auto& c : plantedtest::kPlantCases) {
    SCOPED_TRACE(c.name);
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt");
    // The platform would serve the file without trouble, so the failure can come only from what
    // was planted at its place.
    rig.Serve("f1", Answer::Generated(4));
    // The target folder has to exist before something can be planted in it.
    fs::create_directories(rig.work.Path("dl"));
    const fs::path at = rig.work.Path("dl/a.txt");
    const fs::path victim = rig.work.Path("victim");
    plantedtest::PlantAt(c.plant, at, victim);
    auto r = rig.env.Run({"data", "download", "-T", "web", "-t", "dl", "-p", "/Files/a.txt", "--output", "json"}, "",
                         testsupport::kRunLimit, rig.work.path());
    // Checked first, to tell a hang from a wrong result: opening a FIFO for writing waits until
    // someone reads from it.
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("message")->as_string(), "下载失败");
    const auto& files = env.get("data")->get("files")->as_array();
    ASSERT_EQ(files.size(), 1u);
    // Like any failed file, it has no local path and size 0; the refusal names the place relative
    // to the working directory.
    EXPECT_EQ(jsonv::Write(files[0]), Result("/Files/a.txt", "a.txt", "", 0, plantedtest::Refusal(c.plant, "dl/a.txt")));
    plantedtest::ExpectUntouched(c.plant, at, victim);
  }
}

// A server that falls silent, before its answer or within the body, fails
// the file with the network error after the stall limit (shortened to 1 s
// here) and leaves nothing of it.
TEST(DataDownloadWeb, SilentServerEndsTheFile) {
  Answer before_head = Answer::Generated(10);
  // Longer than the limit of 1 s, so the answer would come too late.
  before_head.delay = std::chrono::seconds(3);
  struct Case {
    const char* name;
    Answer answer;
  } cases[] = {
      {"silent before the head", before_head},
      {"silent within the body",
       Answer::Chunked({{"abc", std::chrono::milliseconds(0)}, {"def", std::chrono::seconds(60)}},
                       "application/octet-stream")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dltest::Rig rig;
    // Has to be set before the run, as the command gets its environment when it starts.
    rig.env.SetEnv("VORN_TEST_STALL_SECONDS", "1");
    rig.File("/Files/a.txt", "f1", "a.txt");
    rig.Serve("f1", c.answer);
    auto r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/a.txt"});
    // In the second case the next piece would come after 60 s, so the run has to end by the limit
    // and not by waiting for the body.
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("message")->as_string(), "下载失败");
    const std::string message = env.get("data")->get("files")->as_array().at(0).get("message")->as_string();
    EXPECT_TRUE(message.starts_with("Get \"" + rig.fp.BaseURL())) << message;
    // This is libcurl's text for a transfer that stayed below its lowest allowed speed for too
    // long.
    EXPECT_NE(message.find("Operation too slow"), std::string::npos) << message;
    // In the second case "abc" had already arrived, and those 3 bytes must not remain as a file.
    EXPECT_FALSE(fs::exists(rig.work.Path("dl/a.txt")));
  }
}

}  // namespace
