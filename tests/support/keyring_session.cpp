/*
 * Runs a private D-Bus session with an unlocked gnome-keyring in a child process, so that tests
 * get a real secret service apart from the user's own. Start forks dbus-run-session on a shell
 * script, polls for the address file the script publishes and then points this process at that
 * bus. A pipe to the child's stdin keeps the session alive until Stop closes it and reaps the
 * child. The bus address in this process's environment is shared state, which Start saves and
 * RestoreBusAddress puts back.
 */
#include "support/keyring_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

// Runs inside the new session: start the keyring unlocked with the password
// from the environment, wait until it owns its bus name, publish the bus
// address, then stay alive until our end of stdin closes.
constexpr const char* kScript = R"(
printf '%s' "$VORN_TEST_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
  i=$((i+1)); [ "$i" -lt 200 ] || { echo "keyring did not register on the bus" >&2; exit 1; }
  sleep 0.05
done
printf '%s' "$DBUS_SESSION_BUS_ADDRESS" > "$VORN_TEST_KEYRING_DIR/address.tmp"
mv "$VORN_TEST_KEYRING_DIR/address.tmp" "$VORN_TEST_KEYRING_DIR/address"
exec cat >/dev/null
)";

// Gives an empty text when the file can't be opened, which Start takes as no address published.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool HaveExecutable(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool KeyringSession::Available() {
  return HaveExecutable("dbus-run-session") && HaveExecutable("dbus-send") &&
         HaveExecutable("gnome-keyring-daemon");
}

// The error pointer must not be null, as each failure writes through it. Once the child's pid is
// stored, an early return destroys the object and its destructor ends the child.
std::unique_ptr<KeyringSession> KeyringSession::Start(std::string* error) {
  std::unique_ptr<KeyringSession> s(new KeyringSession());
  s->root_dir_ = std::make_unique<TempDir>();
  s->root_ = s->root_dir_->path().string();
  s->runtime_dir_ = s->root_ + "/run";
  s->home_dir_ = s->root_ + "/home";
  ::mkdir(s->runtime_dir_.c_str(), 0700);
  ::mkdir(s->home_dir_.c_str(), 0700);

  // The child's environment, made before fork.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    for (const char* drop : {"DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "HOME=", "XDG_DATA_HOME=",
                             "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=",
                             "GNOME_KEYRING_CONTROL="}) {
      // Matches only at the start and with the equals sign, so HOME= drops HOME but leaves
      // HOMEPATH.
      if (kv.rfind(drop, 0) == 0) kv.clear();
    }
    if (!kv.empty()) env.push_back(kv);
  }
  env.push_back("XDG_RUNTIME_DIR=" + s->runtime_dir_);
  env.push_back("HOME=" + s->home_dir_);
  env.push_back("XDG_DATA_HOME=" + s->home_dir_ + "/.local/share");
  env.push_back("XDG_CONFIG_HOME=" + s->home_dir_ + "/.config");
  env.push_back("XDG_CACHE_HOME=" + s->home_dir_ + "/.cache");
  env.push_back("VORN_TEST_KEYRING_PASSWORD=vorn-test-password");
  env.push_back("VORN_TEST_KEYRING_DIR=" + s->root_);
  std::vector<char*> envp;
  // These pointers go into the strings of env, so env must not change from here until exec.
  for (auto& kv : env) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::string log = s->root_ + "/session.log";
  std::vector<std::string> args = {"dbus-run-session", "--", "sh", "-c", kScript};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps the write end out of the session; if cat inherited it, its own stdin would
  // never reach the end. The dup2 onto 0 clears the flag for the read end.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    return nullptr;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(fds[0], 0);
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execvpe("dbus-run-session", argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[0]);
  s->pid_ = pid;
  s->keep_alive_ = fds[1];

  // Wait for the address (the keyring normally starts within a second).
  const std::string address_file = s->root_ + "/address";
  // Sleeps up to 400 x 50 ms, about 20 s. The script's own sleeps end after about 10 s, so a
  // keyring that doesn't register normally shows up as an early end with its log.
  for (int i = 0; i < 400; ++i) {
    if (::access(address_file.c_str(), R_OK) == 0) break;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // waitpid has reaped the child, so Stop must not wait for or signal this pid, which the
      // system may reuse.
      s->pid_ = -1;
      *error = "keyring session ended early: " + ReadFile(log);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  s->address_ = ReadFile(address_file);
  if (s->address_.empty()) {
    *error = "keyring session did not start: " + ReadFile(log);
    return nullptr;
  }
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    s->had_address_ = true;
    s->previous_address_ = old;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", s->address_.c_str(), 1);
  s->sets_address_ = true;
  return s;
}

void KeyringSession::Stop() {
  if (keep_alive_ >= 0) {
    ::close(keep_alive_);
    keep_alive_ = -1;
  }
  if (pid_ > 0) {
    // Closing stdin ends `cat`, and dbus-run-session then stops its bus; the
    // keyring daemon leaves with the bus.
    bool exited = false;
    // Allows about 5 s (100 x 50 ms) for a clean end before the process group, which the child
    // made with setpgid, is signalled.
    for (int i = 0; i < 100 && !exited; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (!exited) {
      ::kill(-pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
}

// The static is initialised once, so a failed start is remembered and not tried again; later
// callers get the same message. The session keeps running, but the environment goes back to its
// old bus address at once.
KeyringSession* KeyringSession::Shared(std::string* error) {
  static std::string start_error;
  static const std::unique_ptr<KeyringSession> shared = [] {
    auto s = Start(&start_error);
    if (s) s->RestoreBusAddress();
    return s;
  }();
  if (!shared && error != nullptr) *error = start_error;
  return shared.get();
}

void KeyringSession::RestoreBusAddress() {
  if (!sets_address_) return;
  if (had_address_) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_address_.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // Makes a second call do nothing, so the destructor can't overwrite a value set after an earlier
  // restore.
  sets_address_ = false;
}

KeyringSession::~KeyringSession() {
  Stop();
  RestoreBusAddress();
}

}  // namespace testsupport
