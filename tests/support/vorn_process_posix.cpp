/*
 * Runs a program in a child process and serves its three standard streams from one poll loop,
 * until both outputs end or the time limit passes. RunProgram then reaps the child and fills in
 * the result from its status and resource use. The other functions supply the build's paths and
 * the environment: SystemEnvironment gives the base, while PreloadLibrary and TrapNameLookups set
 * variables on a VornEnv for its later runs.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/scoped_env.h"
#include "support/vorn_process.h"

namespace testsupport {

namespace fs = std::filesystem;

RunResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& stdin_text, std::chrono::milliseconds limit, const fs::path& cwd,
                     const RunOptions& options) {
  CountRun();
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the program from inheriting the original pipe ends; holding the write end
  // of its own input, it would not see that input end. The copies dup2 makes for 0, 1 and 2 do not
  // carry the flag.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Built before the fork, so the child has only system calls left to make. The pointer arrays
  // refer into these strings, which must therefore stay unchanged until execve.
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A process group of its own lets the time limit also reach what the program started.
    setpgid(0, 0);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // A failure here shows up as an exit code: 126 for the folder, 125 for the memory limit, 127
    // for the start itself. _exit leaves the test program's buffered output and exit handlers
    // alone.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (options.address_space_limit > 0) {
      const rlimit as{options.address_space_limit, options.address_space_limit};
      if (setrlimit(RLIMIT_AS, &as) != 0) _exit(125);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The outputs reach their end only when no write end is open, so the parent must give up its
  // copies.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Writing to a program that has stopped reading then fails with EPIPE instead of killing the
  // test program.
  signal(SIGPIPE, SIG_IGN);

  RunResult r;
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (stdin_text.empty()) {
    // Closed at once, so the program finds its input at an end instead of waiting for it.
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write of a long text could stall this loop while the program waits for its own
    // output to be read.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  auto deadline = std::chrono::steady_clock::now() + limit;
  // Waits for the outputs to end, not for the program to exit: a process it left behind that still
  // holds an output open keeps the loop going, up to the limit.
  while (out_fd >= 0 || err_fd >= 0) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      r.timed_out = true;
      kill(-pid, SIGKILL);
      // Also sent to the process itself, in case it has not yet entered its own group.
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int n = 0;
    int idx_out = -1, idx_err = -1, idx_in = -1;
    if (out_fd >= 0) { idx_out = n; fds[n++] = {out_fd, POLLIN, 0}; }
    if (err_fd >= 0) { idx_err = n; fds[n++] = {err_fd, POLLIN, 0}; }
    if (in_fd >= 0) { idx_in = n; fds[n++] = {in_fd, POLLOUT, 0}; }
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    int rc = poll(fds, n, ms > 100 ? 100 : ms);
    // After an interrupted poll the `revents` fields still hold their zeros, so the steps below do
    // nothing and the loop goes round again.
    if (rc < 0 && errno != EINTR) break;
    char buf[65536];
    auto drain = [&](int idx, int& fd, std::string& sink) {
      // A hang-up can come while bytes are still in the pipe, so it leads to a read as well; the
      // stream is closed only when read reports the end or a real error.
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        sink.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(fd);
        fd = -1;
      }
    };
    drain(idx_out, out_fd, r.out);
    drain(idx_err, err_fd, r.err);
    if (idx_in >= 0 && (fds[idx_in].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in_fd, stdin_text.data() + written, stdin_text.size() - written);
      // A write may take only part of the text; the next round goes on from `written`.
      if (put > 0) written += static_cast<size_t>(put);
      // An error such as EPIPE counts the text as done, which closes the pipe: a program may end
      // without reading all its input.
      if (put < 0 && errno != EAGAIN) written = stdin_text.size();
      if (written >= stdin_text.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  int status = 0;
  rusage usage{};
  // Reaps the child and gets the resource use of this one run, not a total over earlier children.
  wait4(pid, &status, 0, &usage);
  r.peak_rss_kib = usage.ru_maxrss;
  if (!r.timed_out && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (!r.timed_out && WIFSIGNALED(status)) r.term_signal = WTERMSIG(status);
  return r;
}

const std::string& VornBinary() {
  static const std::string path = VORN_BINARY;
  return path;
}

const std::string& TestsDir() {
  static const std::string path = VORN_TESTS_DIR;
  return path;
}

const std::string& SignalThreadLibrary() {
  static const std::string path = VORN_SIGNAL_THREAD;
  return path;
}

void PreloadLibrary(VornEnv& env, const std::string& library) {
  env.SetEnv("LD_PRELOAD", library);
  // The sanitizers' runtime would refuse to come after a preloaded library.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // SetEnv replaces the value SystemEnvironment passes on, so the test program's own options are
  // put in front again: "a=1" becomes "a=1:verify_asan_link_order=0".
  env.SetEnv("ASAN_OPTIONS", std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                                 "verify_asan_link_order=0");
}

void TrapNameLookups(VornEnv& env, const std::filesystem::path& log) {
  PreloadLibrary(env, VORN_LOOKUP_TRAP);
  env.SetEnv("VORN_TEST_LOOKUP_LOG", log.string());
}

// The session bus address names a path inside `home`, which keeps the program off the developer's
// own bus.
std::map<std::string, std::string> SystemEnvironment(const fs::path& home) {
  // A scrubbed environment: nothing of the developer's own session leaks in.
  std::map<std::string, std::string> env = {
      {"HOME", home.string()},
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"TZ", kTestTimeZone},
      {"LC_ALL", "C.UTF-8"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string()},
      // Retries and polling go on without their waits (a build with the tests).
      {"VORN_TEST_NO_WAIT", "1"},
  };
  // The sanitizers' options are the exception to the scrubbing: the program gets the settings the
  // test run was started with.
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) env[keep] = v;
  }
  return env;
}

}  // namespace testsupport
