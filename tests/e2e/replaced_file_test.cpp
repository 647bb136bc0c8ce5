// A local file that a command replaces, where a rename cannot put the new
// file in its place as the old one was: a sticky folder holding another
// user's writable file, a folder that takes no new file, the superuser
// writing over a user's file. The three writers that replace a file (the
// web download, `terminal download`, a `--file` export) each write it whole
// and keep its owner, group and mode; a transfer that breaks leaves it as it
// was, and no temporary file anywhere; a read-only file is refused as it
// stands. vorn runs as uid 65534 where the case needs another user than the
// folders' owner, which only the superuser can arrange.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "container_fixture.h"
#include "data_download_rig.h"
#include "nobody_run.h"
#include "replaced_file.h"
#include "support/fake_platform.h"
#include "support/file_owner.h"
#include "support/session_fixture.h"
#include "support/sha256.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace {

namespace fs = std::filesystem;
using fake::Answer;
using testsupport::RunResult;

using nobodyrun::HomeIn;
using nobodyrun::kNobody;
using nobodyrun::RunVorn;
using replaced::AccessListAt;
using replaced::EarlierFileIn;
using replaced::kBytes;
using replaced::kEarlier;
using replaced::NamesIn;
using replaced::TemporaryFilesUnder;
using replaced::WebDownload;
using replaced::Writer;

// The envelope's data.<key> as text ("" when missing).
std::string DataText(const RunResult& r, const char* key) {
  const jsonv::Value env = dltest::Json(r.out);
  const jsonv::Value* d = env.get("data");
  const jsonv::Value* v = d != nullptr ? d->get(key) : nullptr;
  return v != nullptr && v->is_string() ? v->as_string() : "";
}

class TerminalDownload : public Writer {
 public:
  TerminalDownload() : k_("", fake::Options::Raw()) { k_.Config(); }
  const testsupport::VornEnv& Env() const override { return k_.s.env; }
  std::vector<std::string> Command(const fs::path& target, bool broken) override {
    k_.fx.OnDownload("/work/a.bin", {broken ? Answer::Generated(kBytes, kBytes / 2) : Answer::Generated(kBytes)});
    return {"terminal", "download", "-p", "/work/a.bin", "-t", target.string(), "--output", "json"};
  }
  std::string NewContent() const override { return fake::PatternText(0, kBytes); }
  std::string Failure(const RunResult& r) const override {
    if (r.exit_code == 0 && DataText(r, "status") == "ok") return "";
    const std::string error = DataText(r, "error");
    return error.empty() ? "no error: " + r.out + r.err : error;
  }
  std::string Refused(const std::string& refusal) const override { return "write local file: " + refusal; }
  bool Asked() const override { return !k_.fx.Requests().empty(); }

 private:
  terminaltest::Container k_;
};

// `workflow ls -a --file`: two pages, the second cut short when broken.
class WorkflowExport : public Writer {
 public:
  WorkflowExport() {
    env_.WriteConfig(testsupport::SessionConfig(
        {.base_url = fp_.BaseURL(), .extra = "lang: en\nlanguage: en\nhistory_enabled: false\ncurrent_project: P1\n"}));
  }
  const testsupport::VornEnv& Env() const override { return env_; }
  std::vector<std::string> Command(const fs::path& target, bool broken) override {
    Serve("0", Records(1, 2000));
    Serve("2000", broken ? Answer::Generated(20000, 10000) : Records(2001, 500));
    return {"workflow", "ls", "-a", "--file", target.string(), "--output", "json"};
  }
  std::string NewContent() const override {
    std::string text = "流程名称\t创建人\t创建时间\t来源\t标签\t价格\t描述\n";
    for (int i = 1; i <= 2500; ++i) text += "w" + std::to_string(i) + "\t\t\t项目内创建\t\t\t\n";
    return text;
  }
  std::string Failure(const RunResult& r) const override {
    if (r.exit_code == 0 && dltest::Json(r.out).get("message")->as_string().starts_with("已导出")) return "";
    const std::string error = DataText(r, "error");
    return error.empty() ? "no error: " + r.out + r.err : error;
  }
  std::string Refused(const std::string& refusal) const override { return "写入文件失败: " + refusal; }
  bool Asked() const override { return true; }

 private:
  // A page of workflows w<from> on.
  static Answer Records(int from, int n) {
    std::string records = "[";
    for (int i = from; i < from + n; ++i) records += (i > from ? ",{\"name\":\"w" : "{\"name\":\"w") + std::to_string(i) + "\"}";
    return Answer::Json(R"({"count":2500,"workflow_list":)" + records + "]}");
  }
  void Serve(const std::string& offset, Answer answer) {
    fp_.AddRule({.method = "GET", .path = "/workflow/api/v1/workflows/",
                 .query = {{"offset", offset}, {"page_size", "2000"}}, .answers = {std::move(answer)}});
  }

  fake::FakePlatform fp_;
  testsupport::VornEnv env_;
};

enum class Kind { kWeb, kTerminal, kExport };

std::unique_ptr<Writer> MakeWriter(Kind kind) {
  switch (kind) {
    case Kind::kWeb: return std::make_unique<WebDownload>();
    case Kind::kTerminal: return std::make_unique<TerminalDownload>();
    case Kind::kExport: break;
  }
  return std::make_unique<WorkflowExport>();
}

struct Place {
  const char* name;
  bool as_nobody;  // vorn runs as uid 65534, else as root
  unsigned folder_mode;
  uid_t folder_uid;
  gid_t folder_gid;
  uid_t file_uid;
  gid_t file_gid;
  unsigned file_mode;
  bool in_place;  // the file keeps its number: written into, not renamed over
  bool refused;   // refused as it stands, before anything is written
};

const Place kPlaces[] = {
    {"StickyFolderOthersFile", true, 01777, 0, 0, 0, 0, 0666, true, false},
    {"ReadOnlyFolder", true, 0555, kNobody, kNobody, kNobody, kNobody, 0644, true, false},
    {"RootOverAUsersFileInASetGroupIdFolder", false, 02775, kNobody, 100, kNobody, kNobody, 0640, false, false},
    {"ReadOnlyFile", true, 0755, kNobody, kNobody, kNobody, kNobody, 0444, true, true},
};

using Row = std::tuple<size_t, Kind, bool>;  // the place, the writer, a broken transfer

class ReplacedFile : public ::testing::TestWithParam<Row> {};

TEST_P(ReplacedFile, KeepsWhatTheFileIs) {
  const auto [place_index, kind, broken] = GetParam();
  const Place& place = kPlaces[place_index];
  if (::geteuid() != 0) {
    GTEST_SKIP() << (place.as_nobody ? "needs root to run vorn as uid 65534" : "needs root to write over another user's file");
  }
  std::unique_ptr<Writer> writer = MakeWriter(kind);

  testsupport::TempDir root;
  const fs::path home = HomeIn(root, writer->Env(), place.as_nobody);
  const fs::path target = EarlierFileIn(root, place.file_uid, place.file_gid, place.file_mode);
  const fs::path dir = target.parent_path();
  ASSERT_EQ(::chown(dir.c_str(), place.folder_uid, place.folder_gid), 0);
  ASSERT_EQ(::chmod(dir.c_str(), place.folder_mode), 0);
  const testsupport::FileOwner before = testsupport::OwnerOf(target);

  const RunResult r = RunVorn(place.as_nobody, writer->Command(target, broken), writer->Env(), home, root);
  ASSERT_FALSE(r.timed_out);

  const std::string failure = writer->Failure(r);
  const testsupport::FileOwner after = testsupport::OwnerOf(target);
  if (place.refused) {
    // Refused where the writer looks at its target: the web download
    // before the bytes are asked for, the others once they have them.
    if (!broken || kind == Kind::kWeb) {
      EXPECT_EQ(failure, writer->Refused("open " + target.string() + ": permission denied"));
    }
    if (kind == Kind::kWeb) {
      EXPECT_FALSE(writer->Asked());
    }
  } else if (!broken) {
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(writer->Asked());
  }
  const bool written = !place.refused && !broken;
  if (!written) {
    EXPECT_NE(failure, "");
  }
  const std::string now = testsupport::ReadFile(target);
  EXPECT_TRUE(now == (written ? writer->NewContent() : kEarlier)) << now.substr(0, 100);
  if (written && !place.in_place) {
    // Renamed over the target: its owner, group and mode.
    EXPECT_EQ((testsupport::FileOwner{after.uid, after.gid, after.mode, before.inode}), before);
  } else {
    EXPECT_EQ(after, before);
  }
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(TemporaryFilesUnder(root.path()), std::vector<std::string>{});
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"a.bin"});
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  const auto [place, kind, broken] = info.param;
  static const char* const kKinds[] = {"WebDownload", "TerminalDownload", "WorkflowExport"};
  return std::string(kPlaces[place].name) + "_" + kKinds[static_cast<int>(kind)] + (broken ? "_Broken" : "_Whole");
}

INSTANTIATE_TEST_SUITE_P(EachWriter, ReplacedFile,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kPlaces)),
                                            ::testing::Values(Kind::kWeb, Kind::kTerminal, Kind::kExport),
                                            ::testing::Bool()),
                         RowName);

// The SHA-256 of each file's bytes, its owner, group, mode and number on
// its device, by its path below a folder.
using Snapshot = std::map<std::string, std::pair<std::string, testsupport::FileOwner>>;
Snapshot SnapshotOf(const fs::path& dir) {
  Snapshot files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = testsupport::ReadFile(e.path());
    fake::Sha256 digest;
    digest.Add(bytes.data(), bytes.size());
    files[e.path().string()] = {digest.Hex(), testsupport::OwnerOf(e.path())};
  }
  return files;
}

// What is done while the download's bytes come: the fake sends half of
// them, waits until the swap is made, then sends the rest.
enum class Swap {
  kFolderForALink,      // the target's folder renamed, a link to another folder in its place
  kTargetForAHardLink,  // a hard link to a third file put at the target
  kTemporaryFileGone,   // the temporary file removed, and a hard link to a third file put at the target
  kTargetMadeAnew,      // the target removed and a file of its owner, mode and name made in its place
  kTargetMadeAnewByRoot,  // the same, the new file root's with mode 0600
  kTemporaryFileGoneWhereNoFileStood,  // no target at the start; the temporary file removed
  kNone,
};

constexpr const char* kTargetReplaced = "the file was replaced during the transfer";
constexpr const char* kTemporaryReplaced = "the temporary file was removed or replaced during the transfer";

struct SwapCase {
  const char* name;
  bool as_nobody;  // vorn runs as uid 65534, else as root
  unsigned folder_mode;
  uid_t folder_uid;
  uid_t file_uid;
  unsigned file_mode;
  Swap swap;
  bool access_list;   // the target carries one
  const char* fails;  // why: "replace T: <fails>"; nullptr where the file is written
  bool default_list;  // the folder gives a file made in it a list naming uid 1000
};

const SwapCase kSwaps[] = {
    {"FolderSwappedForALink", false, 0755, kNobody, kNobody, 0644, Swap::kFolderForALink, false, nullptr, false},
    {"FolderSwappedForALinkOnTheCacheRoute", true, 0555, kNobody, kNobody, 0644, Swap::kFolderForALink, false,
     nullptr, false},
    {"TargetSwappedForAHardLinkInAStickyFolder", true, 01777, 0, 0, 0666, Swap::kTargetForAHardLink, false,
     kTargetReplaced, false},
    {"TemporaryFileGoneAndTargetSwappedForAHardLink", false, 0755, kNobody, kNobody, 0644, Swap::kTemporaryFileGone,
     false, kTargetReplaced, false},
    {"TargetMadeAnewInAStickyFolder", true, 01777, 0, 0, 0666, Swap::kTargetMadeAnew, false, kTargetReplaced, false},
    {"TargetMadeAnewOnTheRenameRoute", false, 0755, kNobody, kNobody, 0640, Swap::kTargetMadeAnewByRoot, false,
     nullptr, false},
    {"TemporaryFileGoneWhereNoFileStood", false, 0755, kNobody, kNobody, 0644,
     Swap::kTemporaryFileGoneWhereNoFileStood, false, kTemporaryReplaced, false},
    {"AccessListKept", false, 0755, 0, 0, 0640, Swap::kNone, true, nullptr, false},
    // Root's file without a list, in a folder whose default list would give
    // the new file one that lets uid 1000 read it.
    {"NoListWhereTheFileHadNone", false, 0755, 0, 0, 0640, Swap::kNone, false, nullptr, true},
};

// Shown by its name where a case is listed.
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SwappedDuringTheTransfer : public ::testing::TestWithParam<SwapCase> {};

// While the web download's bytes come, the target's folder is swapped for a
// link to another folder, or the target for a hard link to a third file
// that the user running vorn may write, or for a file made anew (the swap
// made as root). The file goes into the folder that vorn checked, and only
// into the file that stood there, else it fails; nothing outside that
// folder changes, what was put at the target keeps its bytes, and no
// temporary file is left anywhere. A file that replaces the target takes
// the owner, group, mode and access list of the file that stood there when
// the download began (no list where it had none, whatever the folder's
// default list gives a file made in it).
TEST_P(SwappedDuringTheTransfer, NothingElseChanges) {
  const SwapCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the folders belong to other users";
  WebDownload writer;
  testsupport::TempDir root;
  const fs::path home = HomeIn(root, writer.Env(), c.as_nobody);
  const fs::path target = EarlierFileIn(root, c.file_uid, c.file_uid, c.file_mode);
  const fs::path dir = target.parent_path();
  if (c.swap == Swap::kTemporaryFileGoneWhereNoFileStood) fs::remove(target);
  if (c.access_list) {
    const std::string list = testsupport::AccessListOf0640WithUser1000();
    if (::setxattr(target.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
      GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
    }
  }
  ASSERT_EQ(::chown(dir.c_str(), c.folder_uid, c.folder_uid), 0);
  ASSERT_EQ(::chmod(dir.c_str(), c.folder_mode), 0);
  if (c.default_list) {
    const std::string list = testsupport::DefaultListWithUser1000Reading();
    if (::setxattr(dir.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0) {
      GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
    }
  }
  // Another folder, with a file of the target's name and a third file, both
  // root's and writable by everyone (had uid 65534 owned the third file, it
  // could rename over it as the owner of what stands at the target).
  const fs::path elsewhere = root.path() / "elsewhere";
  fs::create_directory(elsewhere);
  const fs::path third = elsewhere / "third";
  std::ofstream(elsewhere / "a.bin", std::ios::binary) << "another folder's file\n";
  std::ofstream(third, std::ios::binary) << "a third file\n";
  for (const auto& p : {elsewhere / "a.bin", third}) ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
  const Snapshot outside = SnapshotOf(elsewhere);
  const testsupport::FileOwner before = testsupport::OwnerOf(target);
  const std::string list_before = AccessListAt(target);

  const fs::path checked = c.swap == Swap::kFolderForALink ? root.path() / "moved" : dir;
  std::vector<std::string> removed;
  // What stands at the target once the swap is made, and its bytes.
  testsupport::FileOwner standing;
  std::string standing_bytes;
  const auto swap = [&] {
    std::error_code ec;
    switch (c.swap) {
      case Swap::kFolderForALink:
        fs::rename(dir, checked, ec);
        if (!ec) fs::create_directory_symlink(elsewhere, dir, ec);
        break;
      case Swap::kTemporaryFileGone:
      case Swap::kTemporaryFileGoneWhereNoFileStood:
        removed = TemporaryFilesUnder(dir);
        for (const auto& t : removed) fs::remove(t, ec);
        if (c.swap == Swap::kTemporaryFileGoneWhereNoFileStood) break;
        [[fallthrough]];
      case Swap::kTargetForAHardLink:
        fs::create_hard_link(third, dir / "swap", ec);
        if (!ec) fs::rename(dir / "swap", target, ec);
        break;
      case Swap::kTargetMadeAnew:
      case Swap::kTargetMadeAnewByRoot: {
        // Removed first: its number is free for the new file, as a file
        // system may give it again.
        fs::remove(target, ec);
        const bool by_root = c.swap == Swap::kTargetMadeAnewByRoot;
        std::ofstream(target, std::ios::binary) << "a file made anew\n";
        EXPECT_EQ(::chown(target.c_str(), by_root ? 0 : c.file_uid, by_root ? 0 : c.file_uid), 0);
        EXPECT_EQ(::chmod(target.c_str(), by_root ? 0600 : c.file_mode), 0);
        break;
      }
      case Swap::kNone: break;
    }
    EXPECT_FALSE(ec) << ec.message();
    standing = testsupport::OwnerOf(target);
    standing_bytes = testsupport::ReadFile(target);
  };
  const RunResult r = RunVorn(c.as_nobody, writer.Held(target, swap), writer.Env(), home, root);
  ASSERT_FALSE(r.timed_out);

  if (c.swap == Swap::kTemporaryFileGone || c.swap == Swap::kTemporaryFileGoneWhereNoFileStood) {
    EXPECT_EQ(removed.size(), 1u);
  }
  const fs::path kept = checked / "a.bin";
  const testsupport::FileOwner after = testsupport::OwnerOf(kept);
  if (c.fails != nullptr) {
    EXPECT_EQ(writer.Failure(r), "replace " + target.string() + ": " + c.fails);
    EXPECT_EQ(after, standing);
    EXPECT_EQ(testsupport::ReadFile(kept), standing_bytes);
  } else {
    EXPECT_EQ(writer.Failure(r), "");
    EXPECT_TRUE(testsupport::ReadFile(kept) == writer.NewContent());
    EXPECT_EQ(after.uid, before.uid);
    EXPECT_EQ(after.gid, before.gid);
    EXPECT_EQ(after.mode, before.mode);
    // Written into where a rename is not this user's to make, else renamed
    // over the target, its access list with it.
    if (c.as_nobody) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_NE(after.inode, before.inode);
    }
    EXPECT_EQ(AccessListAt(kept), list_before);
  }
  EXPECT_EQ(SnapshotOf(elsewhere), outside);
  ::chmod(checked.c_str(), 0755);
  EXPECT_EQ(TemporaryFilesUnder(root.path()), std::vector<std::string>{});
  const bool file_left = c.swap != Swap::kTemporaryFileGoneWhereNoFileStood;
  EXPECT_EQ(NamesIn(checked), file_left ? std::vector<std::string>{"a.bin"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(WebDownload, SwappedDuringTheTransfer, ::testing::ValuesIn(kSwaps),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

}  // namespace
