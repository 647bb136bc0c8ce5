#include "platform/error_text.h"
#include "platform/local_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string StrError(int e) { return std::strerror(e); }

class LocalFiles : public testsupport::TempDirTest {
 protected:
  std::string P(const std::string& name) const { return Path(name); }
};

// Everything a path can be, read with a limit of 4 bytes.
TEST_F(LocalFiles, ReadRegularFile) {
  Write("four", "abcd");
  Write("five", "abcde");
  fs::create_symlink(P("four"), P("link-to-four"));
  fs::create_symlink("/dev/zero", P("link-to-zero"));
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
  fs::create_directory(P("folder"));
  struct Case {
    const char* name;
    std::string want;  // the content, or the error text
  } cases[] = {
      {"four", "abcd"},
      {"link-to-four", "abcd"},
      {"five", P("five") + " is larger than 4 bytes"},
      {"link-to-zero", P("link-to-zero") + " is not a regular file"},
      {"fifo", P("fifo") + " is not a regular file"},
      {"folder", "read " + P("folder") + ": " + StrError(EISDIR)},
      {"missing", "open " + P("missing") + ": " + StrError(ENOENT)},
  };
  for (const auto& c : cases) {
    auto got = platform::ReadRegularFile(P(c.name), 4);
    EXPECT_EQ(got ? *got : got.error().Text(P(c.name), StrError), c.want) << c.name;
  }
}

TEST_F(LocalFiles, ReadStreamStopsPastTheLimit) {
  struct Case {
    std::string input;
    bool ok;
  } cases[] = {{"", true}, {"abcd", true}, {"abcde", false}, {std::string(100000, 'y'), false}};
  // The reader stops early; the writer then meets a closed pipe.
  signal(SIGPIPE, SIG_IGN);
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
      (void)!write(fds[1], c.input.data(), c.input.size());
      close(fds[1]);
    });
    auto got = platform::ReadStream(fds[0], 4);
    close(fds[0]);
    writer.join();
    EXPECT_EQ(got.has_value(), c.ok) << c.input.size();
    if (got) {
      EXPECT_EQ(*got, c.input);
    } else {
      EXPECT_EQ(got.error().kind, platform::InputError::Kind::TooLarge);
      EXPECT_EQ(got.error().limit, 4u);
    }
  }
}

// vorn's own files: links and special files are refused, and nothing is
// created or changed where a link points.
TEST_F(LocalFiles, OwnFilesAreNeverFollowed) {
  Write("regular", "x");
  Write("victim", "keep");
  fs::permissions(P("victim"), fs::perms(0644));
  fs::create_symlink(P("victim"), P("link"));
  fs::create_symlink(P("absent"), P("dangling"));
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
  fs::create_directory(P("folder"));
  struct Case {
    const char* name;
    std::string error;  // empty: opens, and CheckOwnFileIfPresent passes
  } cases[] = {
      {"regular", ""},
      {"new", ""},
      {"link", P("link") + " is a symbolic link; refusing to follow it"},
      {"dangling", P("dangling") + " is a symbolic link; refusing to follow it"},
      {"fifo", P("fifo") + " is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fd = platform::OpenOwnFile(P(c.name), O_RDONLY | O_CREAT, 0600);
    if (fd) close(*fd);
    EXPECT_EQ(fd ? std::string() : fd.error(), c.error);
    auto checked = platform::CheckOwnFileIfPresent(P(c.name));
    EXPECT_EQ(checked ? std::string() : checked.error(), c.error);
  }
  EXPECT_TRUE(platform::CheckOwnFileIfPresent(P("never-made")));
  EXPECT_EQ(platform::OpenOwnFile(P("folder"), O_RDONLY | O_CREAT, 0600).error(),
            "open " + P("folder") + ": " + StrError(EISDIR));
  EXPECT_EQ(platform::CheckOwnFileIfPresent(P("folder")).error(), P("folder") + " is not a regular file");
  EXPECT_FALSE(fs::exists(P("absent")));
  EXPECT_EQ(fs::status(P("victim")).permissions(), fs::perms(0644));
  struct stat st {};
  ASSERT_EQ(stat(P("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file written whole where the user named it: a link or a special file
// there is refused before anything is written, a FIFO without a reader as
// well as one with a reader (the open never waits).
TEST_F(LocalFiles, WholeFileWritesAreNeverFollowed) {
  Write("old", "an older and longer text");
  Write("victim", "keep");
  fs::create_symlink(P("victim"), P("link"));
  fs::create_symlink(P("absent"), P("dangling"));
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
  fs::create_directory(P("folder"));
  struct Case {
    const char* name;
    std::string error;  // empty: written
  } cases[] = {
      {"new", ""},
      {"old", ""},
      {"link", P("link") + " is a symbolic link; refusing to follow it"},
      {"dangling", P("dangling") + " is a symbolic link; refusing to follow it"},
      {"fifo", P("fifo") + " is not a regular file"},
      {"folder", "open " + P("folder") + ": " + platform::SysErrorText(EISDIR)},
      {"no/such/folder", "open " + P("no/such/folder") + ": " + platform::SysErrorText(ENOENT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto written = platform::WriteWholeFile(P(c.name), "text", 0600);
    EXPECT_EQ(written ? std::string() : written.error(), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(testsupport::ReadFile(P(c.name)), "text");
    }
  }
  // A FIFO that has a reader is refused all the same, and nothing reaches it.
  const int reader = open(P("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto written = platform::WriteWholeFile(P("fifo"), "text", 0600);
  EXPECT_EQ(written ? std::string() : written.error(), P("fifo") + " is not a regular file");
  char buf[8];
  EXPECT_EQ(read(reader, buf, sizeof buf), 0);
  close(reader);
  EXPECT_EQ(testsupport::ReadFile(P("victim")), "keep");
  EXPECT_FALSE(fs::exists(P("absent")));
}

}  // namespace
