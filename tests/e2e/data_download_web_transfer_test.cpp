// `vorn data download --type web` end to end, the transfer itself: answers
// that break off, come without a length or run too long, targets that cannot
// be written, and a run ended in the middle, each leaving the file of that
// name from before as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "data_download_rig.h"
#include "platform/path_text.h"
#include "support/fake_execd.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "nobody_run.h"
#include "support/pty_run.h"
#endif

namespace {

namespace fs = std::filesystem;
using dltest::InJson;
using dltest::Json;
using dltest::Local;
using dltest::Result;
using fake::Answer;

// A file from before the run where a download is to land, with permission
// bits of its own.
struct EarlierFile {
  static constexpr const char* kText = "an earlier file, longer than any new one\n";
  fs::path path;

  // `rel` ("dl/a.txt") under `root`.
  EarlierFile(const testsupport::TempDir& root, const std::string& rel)
      : path(platform::Utf8Path(root.Write(rel, kText, 0640))) {}
  // Still as it was, and alone in its folder: no temporary file is left.
  void ExpectKept() const {
    EXPECT_EQ(testsupport::ReadFile(path), kText);
#ifndef _WIN32
    EXPECT_EQ(testsupport::FileMode(path), 0640u);
#endif
    EXPECT_EQ(Beside(), std::vector<std::string>{platform::PathText(path.filename())});
  }
  // The names in the file's folder.
  std::vector<std::string> Beside() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path.parent_path())) {
      names.push_back(platform::PathText(e.path().filename()));
    }
    return names;
  }
};

Answer Misbehaving(Answer a, fake::Misbehave how) {
  a.misbehave = how;
  return a;
}

// A body whose first 300,000 bytes come at once (more than vorn gathers
// before it writes, so that some reach the disk), and the rest not within
// a minute.
Answer StallingAfter300000() {
  return Answer::Chunked({{std::string(300000, 'b'), std::chrono::milliseconds(0)}, {"def", std::chrono::seconds(60)}},
                         "application/octet-stream");
}

// A file's result as a failure with `message`, or with a message holding
// the part of it between "...".
void ExpectFailed(const jsonv::Value& file, const std::string& message) {
  EXPECT_EQ(file.get("status")->as_string(), "failed");
  EXPECT_EQ(file.get("local_path")->as_string(), "");
  const jsonv::Value* got = file.get("message");
  const std::string text = got ? got->as_string() : "<none>";
  if (message.starts_with("...")) {
    EXPECT_NE(text.find(message.substr(3, message.size() - 6)), std::string::npos) << text;
  } else {
    EXPECT_EQ(text, message);
  }
}

// A transfer that breaks, whichever way, fails its file and leaves the file
// of that name from before exactly as it was, with nothing beside it.
TEST(DataDownloadWeb, BrokenTransferKeepsTheEarlierFile) {
  using fake::Misbehave;
#ifdef _WIN32
  // Wine's sockets end the connection without a reset: it reads as a cut.
  const std::string kResetText = "...transfer closed...";
#else
  const std::string kResetText = "...Recv failure...";
#endif
  struct Case {
    const char* name;
    Answer answer;
    long long listed;  // the record's fileSize
    bool raw;          // served by the raw-socket fake
    std::string message;  // the file's failure, or a part of it between "..."
  } cases[] = {
      {"cut short without a length", Misbehaving(Answer::Generated(5, 3), Misbehave::CloseDelimited), 5, true,
       "answer ended after 3 bytes; the file has 5 bytes"},
      {"cut after the first byte", Answer::Generated(5, 1), 5, true,
       "...transfer closed with 4 bytes remaining to read..."},
      {"cut after 300,000 of 400,000 bytes", Answer::Generated(400000, 300000), 400000, true,
       "...transfer closed with 100000 bytes remaining to read..."},
      {"reset within the body", Misbehaving(Answer::Generated(400000, 300000), Misbehave::ResetAfterCut), 400000,
       true, kResetText},
      {"silent within the body", StallingAfter300000(), 300003, false, "...Operation too slow..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dltest::Rig rig(c.raw ? fake::Options::Raw() : fake::Options{});
    rig.env.SetEnv("VORN_TEST_STALL_SECONDS", "1");
    rig.File("/Files/a.txt", "f1", "a.txt", c.listed);
    rig.Serve("f1", c.answer);
    EarlierFile earlier(rig.work, "dl/a.txt");
    auto r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/a.txt"});
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("message")->as_string(), "下载失败") << r.out;
    ExpectFailed(env.get("data")->get("files")->as_array().at(0), c.message);
    earlier.ExpectKept();
  }
}

// An answer without a length (no Content-Length libcurl took, and no chunked
// coding) ends where the connection closes, which says nothing of whether it
// came whole: its bytes, as decoded, must be as many as the file's record
// lists, unless the record lists none, and it is stopped as soon as it goes
// past them. An answer with a length is taken as it is. Whether an answer has
// a length is libcurl's reading of its head, however the head is written.
TEST(DataDownloadWeb, AnswerWithoutALengthMustBeAsLongAsListed) {
  using fake::Misbehave;
  const auto no_length = [](Answer a) { return Misbehaving(std::move(a), Misbehave::CloseDelimited); };
  // This head and body, sent as written, then the connection closed.
  const auto as_written = [](std::string head_fields, std::string body, std::string status_line = "HTTP/1.1 200 OK") {
    Answer a = Answer::Text(std::move(body), 200, "application/octet-stream");
    a.raw_head = status_line + "\r\n" + head_fields + "\r\n";
    return a;
  };
  const std::string kShort = "answer ended after 3 bytes; the file has 5 bytes";
  struct Case {
    const char* name;
    Answer answer;
    long long listed;
    std::string content;  // written whole; empty: the file fails with `message`
    std::string message;  // or a part of it between "..."
  } cases[] = {
      {"as many bytes as listed", no_length(Answer::Generated(5)), 5, fake::PatternText(0, 5), ""},
      {"fewer", no_length(Answer::Generated(5, 3)), 5, "", kShort},
      {"more", no_length(Answer::Generated(7)), 5, "", "answer is longer than the file's 5 bytes"},
      {"none listed", no_length(Answer::Generated(7)), 0, fake::PatternText(0, 7), ""},
      {"gzip, as many decoded", no_length(fake::FakeExecd::GzipEvents("abcd", 1)), 5, "abcd\n", ""},
      {"gzip, fewer decoded", no_length(fake::FakeExecd::GzipEvents("ab", 1)), 5, "", kShort},
      // 300 KiB that decode to 300 MiB: stopped at the listed size, not at the end.
      {"gzip, far more decoded", no_length(fake::FakeExecd::GzipEvents(std::string(1023, 'x'), 307200)), 5, "",
       "answer is longer than the file's 5 bytes"},
      {"a length other than listed", Answer::Generated(7), 5, fake::PatternText(0, 7), ""},
      // Heads that libcurl reads without a length.
      {"a blank before the colon", as_written("Content-Length : 5\r\n", "abc"), 5, "", kShort},
      {"a tab before the colon", as_written("Content-Length\t: 5\r\n", "abc"), 5, "", kShort},
      {"a length on a folded line", as_written("X-Note: a\r\n Content-Length: 5\r\n", "abc"), 5, "", kShort},
#ifdef _WIN32
      // The Windows build's libcurl speaks no HTTP/2 and refuses the answer.
      {"HTTP/2 on an HTTP/1.1 connection", as_written("", "abc", "HTTP/2 200"), 5, "",
       "...Unsupported HTTP version (2.0) in response..."},
#else
      {"HTTP/2 on an HTTP/1.1 connection", as_written("", "abc", "HTTP/2 200"), 5, "", kShort},
#endif
      {"a length and the identity coding", as_written("Content-Length: 5\r\nTransfer-Encoding: identity\r\n", "abc"),
       5, "", kShort},
      {"the identity coding and a length", as_written("Transfer-Encoding: identity\r\nContent-Length: 5\r\n", "abc"),
       5, "", kShort},
      {"chunked, a blank before the colon", as_written("Transfer-Encoding : chunked\r\n", "3\r\nabc\r\n0\r\n\r\n"),
       3, "", "answer is longer than the file's 3 bytes"},
      {"chunked on a folded line", as_written("Transfer-Encoding: identity,\r\n chunked\r\n", "abc"), 5, "", kShort},
      // libcurl reads the coding "chunked\rx", unknown but never used on an empty body.
      {"chunked before a carriage return", as_written("Transfer-Encoding: chunked\rx\r\n", ""), 5, "",
       "answer ended after 0 bytes; the file has 5 bytes"},
      // Heads that libcurl reads with a length of their own.
      {"chunked, a length other than listed", as_written("Transfer-Encoding: chunked\r\n", "7\r\nabcdefg\r\n0\r\n\r\n"),
       5, "abcdefg", ""},
      {"a list ending in chunked", as_written("Transfer-Encoding: Identity ,\tCHUNKED\r\n", "7\r\nabcdefg\r\n0\r\n\r\n"),
       5, "abcdefg", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dltest::Rig rig(fake::Options::Raw());
    rig.File("/Files/a.txt", "f1", "a.txt", c.listed);
    rig.Serve("f1", c.answer);
    const std::string dir = rig.work.Path("dl");
    auto r = rig.Run({"-T", "web", "-t", dir, "-p", "/Files/a.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const jsonv::Value env = Json(r.out);
    const jsonv::Value& file = env.get("data")->get("files")->as_array().at(0);
    if (c.content.empty()) {
      if (c.message.starts_with("...")) {
        ExpectFailed(file, c.message);
      } else {
        EXPECT_EQ(jsonv::Write(file), Result("/Files/a.txt", "a.txt", "", 0, c.message));
      }
      EXPECT_EQ(rig.work.Tree(), std::vector<std::string>{"dl"});
      continue;
    }
    EXPECT_EQ(jsonv::Write(file),
              Result("/Files/a.txt", "a.txt", Local(dir, "a.txt"), static_cast<long long>(c.content.size())));
    EXPECT_EQ(testsupport::ReadFile(rig.work.Path("dl/a.txt")), c.content);
  }
}

// No answer writes more than the largest file the web method takes (one byte
// less than 200 MiB), whatever length it brings: here 300 KiB of gzip, a
// length libcurl holds it to, that decode to 300 MiB for a file of 5 bytes.
TEST(DataDownloadWeb, NoAnswerWritesMoreThanTheLargestFile) {
  dltest::Rig rig(fake::Options::Raw());
  rig.File("/Files/a.txt", "f1", "a.txt", 5);
  rig.Serve("f1", fake::FakeExecd::GzipEvents(std::string(1023, 'x'), 307200));
  EarlierFile earlier(rig.work, "dl/a.txt");
  auto r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/a.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(jsonv::Write(Json(r.out).get("data")->get("files")->as_array().at(0)),
            Result("/Files/a.txt", "a.txt", "", 0,
                   "answer is longer than 209715199 bytes, the most a web download writes"));
  earlier.ExpectKept();
}

// A local file that cannot be written fails before its request and stays as
// it was: a folder of that name, and a read-only file (which the superuser
// may write all the same).
TEST(DataDownloadWeb, UnwritableTargetFailsBeforeTheRequest) {
  {
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt");
    rig.work.Write("dl/a.txt/inside", "x");
    const std::string dir = rig.work.Path("dl");
    auto r = rig.Run({"-T", "web", "-t", dir, "-p", "/Files/a.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
#ifdef _WIN32
    const std::string refusal = Local(dir, "a.txt") + " is not a regular file";
#else
    const std::string refusal = "open " + Local(dir, "a.txt") + ": is a directory";
#endif
    EXPECT_EQ(jsonv::Write(Json(r.out).get("data")->get("files")->as_array().at(0)),
              Result("/Files/a.txt", "a.txt", "", 0, InJson(refusal)));
    EXPECT_EQ(rig.work.Tree(), (std::vector<std::string>{"dl", "dl/a.txt", "dl/a.txt/inside"}));
    EXPECT_EQ(rig.Downloads(), 0u);
  }
#ifndef _WIN32
  {
    // A read-only file of the user who runs vorn. Root may write any file,
    // so under root vorn runs as uid 65534, over a file of that user's.
    const bool as_nobody = ::geteuid() == 0;
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt");
    testsupport::TempDir root;
    const testsupport::TempDir& work = as_nobody ? root : rig.work;
    const std::filesystem::path home = as_nobody ? nobodyrun::HomeIn(root, rig.env, true) : std::filesystem::path();
    work.Write("dl/a.txt", "kept", 0444);
    const std::string dir = work.Path("dl");
    if (as_nobody) {
      ASSERT_EQ(::chown(dir.c_str(), nobodyrun::kNobody, nobodyrun::kNobody), 0);
      ASSERT_EQ(::chown(work.Path("dl/a.txt").c_str(), nobodyrun::kNobody, nobodyrun::kNobody), 0);
    }
    const std::vector<std::string> args = {"-T", "web", "-t", dir, "-p", "/Files/a.txt"};
    std::vector<std::string> command = {"data", "download"};
    command.insert(command.end(), args.begin(), args.end());
    command.insert(command.end(), {"--output", "json"});
    auto r = as_nobody ? nobodyrun::RunVorn(true, command, rig.env, home, root) : rig.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(jsonv::Write(Json(r.out).get("data")->get("files")->as_array().at(0)),
              Result("/Files/a.txt", "a.txt", "", 0, "open " + Local(dir, "a.txt") + ": permission denied"));
    EXPECT_EQ(testsupport::ReadFile(work.Path("dl/a.txt")), "kept");
    EXPECT_EQ(testsupport::FileMode(work.Path("dl/a.txt")), 0444u);
    std::vector<std::string> tree = work.Tree();
    std::erase_if(tree, [](const std::string& p) { return p == "home" || p.starts_with("home/"); });
    EXPECT_EQ(tree, (std::vector<std::string>{"dl", "dl/a.txt"}));
    EXPECT_EQ(rig.Downloads(), 0u);
  }
#endif
}

#ifndef _WIN32
// Ctrl-C at the terminal, or SIGINT or SIGTERM sent to vorn, in the middle
// of a transfer ends vorn as the signal does, and leaves the file from
// before as it was, with no temporary file beside it. Under Wine
// (support/pty_run.h) the same holds for vorn.exe ended by Ctrl-C at the
// console.
TEST(DataDownloadWeb, InterruptedTransferKeepsTheEarlierFile) {
  const bool wine = testsupport::ConsoleUnderWine();
  struct Case {
    const char* name;
    int sig;
    bool typed;  // Ctrl-C typed at the terminal, else the signal sent with kill
  } cases[] = {
      {"Ctrl-C", SIGINT, true},
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
  };
  for (const auto& c : cases) {
    if (wine && !c.typed) continue;  // signals sent with kill are POSIX's
    SCOPED_TRACE(c.name);
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt", 300003);
    rig.Serve("f1", StallingAfter300000());
    // vorn runs in its home folder, which holds the target folder.
    EarlierFile earlier(rig.env.outer(), "dl/a.txt");
    testsupport::PtyRun run(rig.env, {"data", "download", "-T", "web", "-t", "dl", "-p", "/Files/a.txt"});
    ASSERT_TRUE(run.started());
    // The transfer is under way once a file beside the earlier one holds bytes.
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kRunLimit;
    bool under_way = false;
    while (!under_way && std::chrono::steady_clock::now() < deadline) {
      for (const auto& e : fs::directory_iterator(earlier.path.parent_path())) {
        std::error_code ec;
        if (e.path().filename() != "a.txt" && fs::file_size(e.path(), ec) > 0 && !ec) under_way = true;
      }
      if (!under_way) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(under_way) << run.seen();
    if (c.typed) {
      ASSERT_EQ(::write(run.master(), "\x03", 1), 1);
    } else {
      ASSERT_EQ(::kill(run.pid(), c.sig), 0);
    }
    if (wine) {
      // A Wine console that no program reads from leaves the terminal as it
      // is, and the Ctrl-C reaches Wine's processes as SIGINT, which ends
      // them: vorn.exe gets no say. Windows removes the temporary file once
      // the process's handles are closed, a moment later.
      ASSERT_TRUE(run.WaitForEnd(deadline));
      run.Reap();
      while (earlier.Beside().size() > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else {
      const int status = run.Reap();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
    }
    earlier.ExpectKept();
  }
}
#endif

}  // namespace

// An answer whose Content-Length cannot frame its body (a length past the
// 64-bit range, or two lengths that differ) fails the file before a byte is
// written, whatever the body then brings; a length written twice alike
// frames it well.
TEST(DataDownloadWeb, IllFramedLengthFailsTheFile) {
  auto with_lengths = [](std::string body, std::vector<std::string> lengths) {
    Answer a = Answer::Text(std::move(body), 200, "application/octet-stream");
    for (auto& n : lengths) a.Header("Content-Length", std::move(n));
    return a;
  };
  struct Case {
    const char* name;
    Answer answer;
    std::string message;  // empty: the file is written whole
  } cases[] = {
      {"a length past the 64-bit range", with_lengths("hello", {"9223372036854775808"}),
       R"(ill-formed answer: Content-Length \"9223372036854775808\" is out of range)"},
      {"two lengths that differ", with_lengths("1234567", {"5", "7"}),
       "ill-formed answer: differing Content-Length values 5 and 7"},
      {"a list of lengths that differ", with_lengths("1234567", {"7, 5"}),
       "ill-formed answer: differing Content-Length values 7 and 5"},
      {"a length that is no number", with_lengths("hello", {"5x"}),
       R"(ill-formed answer: Content-Length \"5x\" is not a length)"},
      {"one length written twice", with_lengths("1234567", {"7", "7, 7"}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dltest::Rig rig(fake::Options::Raw());
    rig.File("/Files/a.txt", "f1", "a.txt");
    rig.Serve("f1", c.answer);
    const std::string dir = rig.work.Path("dl");
    auto r = rig.Run({"-T", "web", "-t", dir, "-p", "/Files/a.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const jsonv::Value env = Json(r.out);
    const auto& files = env.get("data")->get("files")->as_array();
    ASSERT_EQ(files.size(), 1u) << r.out;
    if (c.message.empty()) {
      EXPECT_EQ(jsonv::Write(files[0]), Result("/Files/a.txt", "a.txt", Local(dir, "a.txt"), 7));
      EXPECT_EQ(testsupport::ReadFile(rig.work.Path("dl/a.txt")), "1234567");
      continue;
    }
    EXPECT_EQ(jsonv::Write(files[0]), Result("/Files/a.txt", "a.txt", "", 0, c.message));
    EXPECT_EQ(env.get("message")->as_string(), "下载失败");
    EXPECT_FALSE(fs::exists(rig.work.Path("dl/a.txt")));
    EXPECT_EQ(rig.Downloads(), 1u);
  }
}
