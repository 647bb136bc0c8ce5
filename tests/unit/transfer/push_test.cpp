// The rules of `data push`: which sources and destinations pass, which files
// are skipped, the storage path, the table name and the table form.
#include "transfer/push.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"

namespace {

// With a user named, a piece must be /work/<user> itself or lie below it, matched by whole path
// components: /work/alicebob is refused for alice. A ".." component refuses the piece, while
// "a..b" is an ordinary name. An empty user accepts a path below /work/ under another name, but
// still no "..".
TEST(PushSources, EveryPieceInsideThePersonalDirectory) {
  struct Case {
    const char* source;
    const char* user;
    // The accepted pieces in input order, with blanks around them trimmed and empty pieces
    // dropped; "," leaves no piece at all and counts as refused.
    std::vector<std::string> want;  // empty: refused
  } cases[] = {
      {"/work/alice/d/x.txt", "alice", {"/work/alice/d/x.txt"}},
      {"/work/alice", "alice", {"/work/alice"}},
      {" /work/alice/a , /work/alice/b ,,", "alice", {"/work/alice/a", "/work/alice/b"}},
      {"/work/alice/a,/tmp/x.txt", "alice", {}},  // a later piece outside
      {"/tmp/x.txt", "alice", {}},
      {"/work/alicebob/x", "alice", {}},
      {"/work/alice/../bob/x", "alice", {}},
      {"/work/alice/..", "alice", {}},
      {"/work/alice/a..b/x", "alice", {"/work/alice/a..b/x"}},
      {"work/alice/x", "alice", {}},
      {",", "alice", {}},
      {"/work/a@b.com/x", "a@b.com", {"/work/a@b.com/x"}},
      {"/work/anyone/x", "", {"/work/anyone/x"}},
      {"/work/anyone/../x", "", {}},
  };
  for (const auto& c : cases) {
    auto r = transfer::CheckPushSources(c.source, c.user);
    if (c.want.empty()) {
      ASSERT_FALSE(r) << c.source;
      EXPECT_EQ(r.error().CliCode(), 2);
      EXPECT_EQ(r.error().ExitCode(), 7);
      // The user goes into the message as given, so the rows with an empty user expect
      // "/work/...".
      EXPECT_EQ(jsonv::Write(r.error().data),
                std::string(R"({"error":"路径无效，输入/work/)") + c.user + R"(...格式路径的文件"})");
    } else {
      ASSERT_TRUE(r) << c.source;
      EXPECT_EQ(*r, c.want) << c.source;
    }
  }
}

// The two checks are independent: "/FilesX" fails only the prefix and "/Files/结果" only the names.
// Empty components, as in "/Files/a//b/", pass both.
TEST(PushDestination, FilesPrefixAndFolderNames) {
  struct Case {
    const char* dest;
    bool prefix_ok;
    bool names_ok;
  } cases[] = {
      {"/Files", true, true},
      {"/Files/", true, true},
      {"/Files/Result/test", true, true},
      {"/Files/a_b.c-d\\e", true, true},
      {"/FilesX", false, true},
      {"Files/a", false, true},
      {"/Files/结果", true, false},
      {"/Files/a b", true, false},
      {"/Files/a//b/", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transfer::CheckPushDestination(c.dest).has_value(), c.prefix_ok) << c.dest;
    EXPECT_EQ(transfer::CheckDestinationFolderNames(c.dest).has_value(), c.names_ok) << c.dest;
  }
  // The limit of 50 holds for one folder name, not for the path: this destination has 57
  // characters and passes, and one more letter in the name refuses it.
  EXPECT_TRUE(transfer::CheckDestinationFolderNames("/Files/" + std::string(50, 'a')));
  auto r = transfer::CheckDestinationFolderNames("/Files/" + std::string(51, 'a'));
  ASSERT_FALSE(r);
  EXPECT_EQ(jsonv::Write(r.error().data),
            R"({"error":"文件夹名称只支持字母、数字、\"_\"、\"-\"和\".\"，文件夹名称不能超过50个字符"})");
  EXPECT_EQ(jsonv::Write(transfer::CheckPushDestination("/FilesX").error().data),
            R"({"error":"路径无效，输入/Files/...格式路径"})");
}

// A refusal comes back as the finished message line with its newline, and an empty string means
// accepted. The length message quotes only the name; the others quote the path in tidied form, so
// "/work/alice//d/./run.py" appears as "/work/alice/d/run.py". The file type is compared by case
// and in full, which is why ".SH" and ".shell" pass.
TEST(PushFileRefusal, Rules) {
  const std::string long_name(151, 'n');
  struct Case {
    std::string path;
    std::string want;  // "": accepted
  } cases[] = {
      {"/work/alice/a.txt", ""},
      {"/work/alice/" + std::string(150, 'n'), ""},
      {"/work/alice/" + long_name, "限制150个字符 " + long_name + "\n"},
      {"/work/alice/d/a b.txt", "文件名不能包含  ，已跳过/work/alice/d/a b.txt\n"},
      {"/work/alice/a#b", "文件名不能包含 #，已跳过/work/alice/a#b\n"},
      {"/work/alice/价格￥.txt", "文件名不能包含 ￥，已跳过/work/alice/价格￥.txt\n"},
      {"/work/alice/x~", "文件名不能包含 ~，已跳过/work/alice/x~\n"},
#ifdef _WIN32
      {"/work/alice/a\\b.txt", ""},  // "\" separates there: the name is b.txt
#else
      {"/work/alice/a\\b.txt", "文件名不能包含 \\，已跳过/work/alice/a/b.txt\n"},
#endif
      {"/work/alice/run.sh", "不支持文件类型 .sh，已跳过/work/alice/run.sh\n"},
      {"/work/alice/x.html", "不支持文件类型 .html，已跳过/work/alice/x.html\n"},
      {"/work/alice/x.SH", ""},
      {"/work/alice/x.shell", ""},
      {"/work/alice//d/./run.py", "不支持文件类型 .py，已跳过/work/alice/d/run.py\n"},
      {"/work/alice/a[1].txt", "文件名不能包含 [，已跳过/work/alice/a[1].txt\n"},  // the first listed wins
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::PushFileRefusal(c.path), c.want) << c.path;
}

TEST(PushEntries, DirectoriesWalkedDuplicatesCollapsed) {
  testsupport::TempDir dir;
  // Names in other letters than ASCII, the folder's own among them.
  dir.Write("目录/a.txt", "a");
  dir.Write("目录/子/样本.txt", "b");
  dir.Write("目录/子/run.sh", "x");
  dir.Write("目录/a b.txt", "x");
  // An empty folder must add neither a path nor a refusal.
  std::filesystem::create_directories(dir.path() / platform::Utf8Path("目录/empty"));
  // "/"-separated, as the walk gives its paths on every system.
  std::string d = dir.Path("目录");
#ifdef _WIN32
  std::replace(d.begin(), d.end(), '\\', '/');
#endif
  // a.txt is reached twice, by the walk and by name, and remote.fq is listed twice; each must come
  // out once. The test never creates remote.fq, and its path is still kept.
  auto e = transfer::CollectPushEntries({d, d + "/a.txt", "/work/alice/remote.fq", "/work/alice/remote.fq"});
  EXPECT_EQ(e.paths, (std::set<std::string>{d + "/a.txt", d + "/子/样本.txt", "/work/alice/remote.fq"}));
  std::vector<std::string> refusals = e.refusals;
  // A directory walk has no fixed order, so the refusals are sorted before the comparison. The
  // order is by bytes, which puts "不" ahead of "文" in the expected list.
  std::sort(refusals.begin(), refusals.end());
  EXPECT_EQ(refusals, (std::vector<std::string>{"不支持文件类型 .sh，已跳过" + d + "/子/run.sh\n",
                                                "文件名不能包含  ，已跳过" + d + "/a b.txt\n"}));
}

TEST(PushStorage, TemplateAndRewrite) {
  struct Case {
    const char* tmpl;
    const char* user;
    const char* want;
  } cases[] = {
      {"/storage/{project_id}/{username}", "alice", "/storage/P1/alice"},
      {"/s/{username}/{username}", "alice@corp.com", "/s/alice/alice"},
      {"/s/{username}", "@x", "/s/"},
      {"/fixed", "alice", "/fixed"},
      {"{project_id}{project_id}", "", "P1P1"},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::FillEnvTemplate(c.tmpl, "P1", c.user), c.want) << c.tmpl;

  // Only the first occurrence of the personal prefix is replaced.
  auto out = transfer::RewriteToStorage({"/work/alice/d/x.txt", "/work/alice/work/alice/y"}, "/work/alice", "/st/al");
  EXPECT_EQ(out, (std::vector<std::string>{"/st/al/d/x.txt", "/st/al/work/alice/y"}));
}

// Only the last suffix of the last path component is cut: "a.tar.gz" gives "a.tar", the dot in
// "d.v1/table" is left alone, and ".csv" gives an empty name.
TEST(PushTable, NameFromSource) {
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {"/work/alice/data.csv", "data"}, {"data.xlsx", "data"}, {"/x/a.tar.gz", "a.tar"}, {"/x/noext", "noext"},
      {"/x/.csv", ""},                   {"/x/d.v1/table", "table"},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::TableNameFromSource(c.source), c.want) << c.source;

  // The limit is inclusive: 100 bytes pass and 101 are refused. The empty name passes this check
  // too.
  EXPECT_TRUE(transfer::ValidateTableName(std::string(100, 'n')));
  EXPECT_TRUE(transfer::ValidateTableName(""));
  auto r = transfer::ValidateTableName(std::string(101, 'n'));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().CliCode(), 2);
  EXPECT_EQ(jsonv::Write(r.error().data),
            R"({"error":"表格名称为100个字节以内，字母、数字、\"_\"、\"-\"和\".\"，且不能重复"})");
}

}  // namespace
