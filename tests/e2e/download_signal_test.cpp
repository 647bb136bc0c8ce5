// A signal that ends vorn in the middle of a web download (one whose default
// is to end the process: an interrupt, a termination request, a hang-up,
// Ctrl-\, a broken pipe, a file-size limit passed, a timer, a user signal)
// ends it as the signal does, and
// leaves the file from before as it was, with no temporary file beside it. A
// signal ignored when vorn starts stays ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data_download_rig.h"
#include "support/ending_signals.h"
#include "support/vorn_process.h"

namespace {

namespace fs = std::filesystem;

// The names in `dir`.
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Starts vorn with `env`'s environment in its home folder, its output
// thrown away, every signal the test sends at its default (the test
// program ignores SIGPIPE, which vorn would inherit) but `ignored`.
pid_t StartVorn(const testsupport::VornEnv& env, const std::vector<std::string>& args, int ignored) {
  std::vector<std::string> argv = {testsupport::VornBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> vars;
  for (const auto& [k, v] : env.Environment()) vars.push_back(k + "=" + v);
  std::vector<char*> argp, envp;
  for (auto& a : argv) argp.push_back(a.data());
  for (auto& v : vars) envp.push_back(v.data());
  argp.push_back(nullptr);
  envp.push_back(nullptr);
  testsupport::CountRun();
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& s : testsupport::kEndingSignals) ::signal(s.sig, s.sig == ignored ? SIG_IGN : SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) _exit(126);
    if (::chdir(env.home().c_str()) != 0) _exit(126);
    ::execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  return pid;
}

TEST(DownloadSignal, EachSignalKeepsTheEarlierFile) {
  struct Case {
    std::string name;
    int sig;
    int ignored = 0;  // ignored when vorn starts: the signal then sent after it ends vorn
  };
  std::vector<Case> cases;
  for (const auto& s : testsupport::kEndingSignals) cases.push_back({s.name, s.sig});
  // Had it not been ignored, SIGUSR1 (the lower number) would have ended
  // vorn first.
  cases.push_back({"SIGUSR1 ignored from the start, then SIGTERM", SIGTERM, SIGUSR1});
  // SIGQUIT and SIGXFSZ would leave a core dump.
  struct rlimit core {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  const struct rlimit no_core {0, core.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  constexpr const char* kEarlier = "an earlier file, longer than any new one\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt", 300003);
    // 300,000 bytes at once (more than vorn gathers before its first
    // write), then nothing for a minute.
    rig.Serve("f1", fake::Answer::Chunked({{std::string(300000, 'b'), std::chrono::milliseconds(0)},
                                           {"def", std::chrono::seconds(60)}},
                                          "application/octet-stream"));
    const fs::path earlier = rig.env.home() / "dl" / "a.txt";
    rig.env.outer().Write("dl/a.txt", kEarlier, 0640);
    const pid_t pid = StartVorn(rig.env, {"data", "download", "-T", "web", "-t", "dl", "-p", "/Files/a.txt"}, c.ignored);
    ASSERT_GT(pid, 0);
    // The transfer is under way once a file beside the earlier one holds bytes.
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kRunLimit;
    bool under_way = false;
    while (!under_way && std::chrono::steady_clock::now() < deadline) {
      for (const auto& e : fs::directory_iterator(earlier.parent_path())) {
        std::error_code ec;
        if (e.path().filename() != "a.txt" && fs::file_size(e.path(), ec) > 0 && !ec) under_way = true;
      }
      if (!under_way) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(under_way);
    if (c.ignored != 0) ::kill(pid, c.ignored);
    ASSERT_EQ(::kill(pid, c.sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
    EXPECT_EQ(testsupport::ReadFile(earlier), kEarlier);
    EXPECT_EQ(testsupport::FileMode(earlier), 0640u);
    EXPECT_EQ(NamesIn(earlier.parent_path()), std::vector<std::string>{"a.txt"});
  }
  setrlimit(RLIMIT_CORE, &core);
}

}  // namespace
