/*
 * Finds and runs a child on POSIX systems with posix_spawn. RunChild makes the pipes, spawns,
 * drops its own write ends, lets ReadBoth pass both outputs through the line cutters to the sink,
 * and reaps the child last. A stop may come from another thread: its callback kills the child and
 * writes a byte into a third pipe, which wakes the poll in ReadBoth. The order matters, because
 * the process id is sure to mean this child only until waitpid has reaped it.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/child_lines.h"

extern char** environ;

namespace platform {
namespace {

bool IsOwn(std::string_view entry) { return entry.starts_with(kOwnEnvironmentPrefix); }

// Reads both pipes until each has ended, in one thread, so that the sink is
// never called twice at once and a full pipe never waits on the other. A
// byte on `stop_fd` ends the reading at once: a process the killed child
// left behind may hold the pipes open.
void ReadBoth(int out_fd, int err_fd, int stop_fd, const LineSink& on_line) {
  LineCutter cutters[2] = {LineCutter(Stream::Out, on_line), LineCutter(Stream::Err, on_line)};
  pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  char buf[65536];
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // These pipes block on read, so only one that poll reported may be read. A closed pipe may
      // report POLLHUP without POLLIN, hence the test for any event.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n > 0) {
        cutters[i].Feed(std::string_view(buf, static_cast<size_t>(n)));
        continue;
      }
      // Zero bytes mean that every write end is closed. A read error is treated the same way, so a
      // last line without a line end is still delivered.
      cutters[i].Finish();
      fds[i].fd = -1;  // poll skips it from now on
      --open;
    }
    // Looked at after the reads, so output already waiting gets one more read of up to 64 KiB per
    // stream. Finish is not called on this way out, so an unfinished line is not delivered.
    if (fds[2].revents != 0) return;
  }
}

// Closes the descriptors it holds when it goes away.
struct Fds {
  int fd[6] = {-1, -1, -1, -1, -1, -1};  // out read, out write, err read, err write, stop read, stop write
  ~Fds() {
    for (int f : fd) {
      if (f >= 0) ::close(f);
    }
  }
  void Close(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    // The -1 keeps the destructor from closing a number that may by then belong to another
    // descriptor.
    fd[i] = -1;
  }
};

// Owns the spawn attribute objects.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

std::string SignalName(int sig) {
  const char* d = ::sigdescr_np(sig);
  if (d == nullptr) return "signal " + std::to_string(sig);
  std::string s(d);
  // "Killed" becomes "killed", to read on after "signal: ".
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (!IsOwn(*e)) out.emplace_back(*e);
  }
  return out;
}

std::string SearchPath() {
  const char* p = std::getenv("PATH");
  return p != nullptr ? std::string(p) : std::string();
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  return !S_ISDIR(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::optional<std::string> FindExecutable(std::string_view name, std::string_view search_path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  size_t start = 0;
  // With "/bin:/usr/bin" (13 characters) start takes the values 0, 5 and 14, and 14 ends the loop.
  while (start <= search_path.size()) {
    size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) end = search_path.size();
    const std::string_view dir = search_path.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

tl::expected<void, std::string> CheckEnterable(const std::string& dir) {
  struct stat st {};
  int err = 0;
  if (::stat(dir.c_str(), &st) != 0) {
    err = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
  } else if (::access(dir.c_str(), X_OK) != 0) {
    err = errno;
  }
  if (err == 0) return {};
  return tl::unexpected("chdir " + dir + ": " + std::strerror(err));
}

std::string ChildEnd::Text() const {
  if (exited) return "exit status " + std::to_string(status);
  return "signal: " + SignalName(status) + (core_dumped ? " (core dumped)" : "");
}

tl::expected<ChildEnd, ChildError> RunChild(const ChildSpec& spec, const LineSink& on_line, std::stop_token stop) {
  Fds fds;
  if (::pipe2(&fds.fd[0], O_CLOEXEC) != 0) return tl::unexpected(ChildError{ChildError::Step::OutPipe, std::strerror(errno)});
  if (::pipe2(&fds.fd[2], O_CLOEXEC) != 0) return tl::unexpected(ChildError{ChildError::Step::ErrPipe, std::strerror(errno)});
  // Non-blocking, so that the write in the stop callback cannot hang the thread that requests the
  // stop.
  if (::pipe2(&fds.fd[4], O_CLOEXEC | O_NONBLOCK) != 0) {
    return tl::unexpected(ChildError{ChildError::Step::OutPipe, std::strerror(errno)});
  }

  SpawnActions sa;
  posix_spawn_file_actions_addopen(&sa.actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 leaves close-on-exec off on the copies, so 1 and 2 survive the exec while the pipes' own
  // descriptors do not.
  posix_spawn_file_actions_adddup2(&sa.actions, fds.fd[1], 1);
  posix_spawn_file_actions_adddup2(&sa.actions, fds.fd[3], 2);
  posix_spawn_file_actions_addchdir_np(&sa.actions, spec.dir.c_str());
  // None of vorn's own descriptors (sockets, the history database) go along.
  posix_spawn_file_actions_addclosefrom_np(&sa.actions, 3);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const auto& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // envp points into these strings, so the vector must stay alive and unchanged until posix_spawn
  // has returned.
  const std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, spec.program.c_str(), &sa.actions, nullptr, argv.data(), envp.data());
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) return tl::unexpected(ChildError{ChildError::Step::Start, std::strerror(rc)});
  // Only the child writes into the pipes now: their ends close when it ends.
  fds.Close(1);
  fds.Close(3);

  {
    const int stop_write = fds.fd[5];
    // Runs at once if the stop was requested earlier; the byte then waits in the pipe for
    // ReadBoth. Leaving this block unregisters the callback, and waits for one still running on
    // another thread, so no kill can be sent after waitpid has freed the process id for reuse.
    std::stop_callback kill_child(stop, [pid, stop_write] {
      ::kill(pid, SIGKILL);
      [[maybe_unused]] const ssize_t n = ::write(stop_write, "x", 1);
    });
    ReadBoth(fds.fd[0], fds.fd[2], fds.fd[4], on_line);
  }

  int wstatus = 0;
  pid_t w = -1;
  do {
    w = ::waitpid(pid, &wstatus, 0);
  } while (w < 0 && errno == EINTR);
  if (w < 0) return tl::unexpected(ChildError{ChildError::Step::Wait, std::strerror(errno)});
  ChildEnd end;
  // Set by the request alone; exited and status below still tell how the child really ended.
  end.stopped_by_caller = stop.stop_requested();
  if (WIFEXITED(wstatus)) {
    end.exited = true;
    end.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    end.status = WTERMSIG(wstatus);
    end.core_dumped = WCOREDUMP(wstatus);
  }
  return end;
}

}  // namespace platform
