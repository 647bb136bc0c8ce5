#pragma once
// A private D-Bus session with an unlocked gnome-keyring, for tests that need
// a real Secret Service. While a KeyringSession lives, this process's
// DBUS_SESSION_BUS_ADDRESS names its bus (child processes inherit it); the
// previous value comes back when it is destroyed.
#include <sys/types.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

class KeyringSession {
 public:
  // Whether dbus-run-session, dbus-send and gnome-keyring-daemon are on PATH.
  // Tests skip with GTEST_SKIP when they are not.
  static bool Available();

  // Starts the session; null with the reason in `error` when it fails.
  static std::unique_ptr<KeyringSession> Start(std::string* error);

  // One session for the whole test binary, started on first use and ended
  // at exit, for tests that can share a credential store. It leaves this
  // process's DBUS_SESSION_BUS_ADDRESS alone: hand bus_address() to what
  // should use it. Null with the reason in `error` when it cannot start.
  static KeyringSession* Shared(std::string* error);

  ~KeyringSession();
  KeyringSession(const KeyringSession&) = delete;
  KeyringSession& operator=(const KeyringSession&) = delete;

  const std::string& bus_address() const { return address_; }
  // Private XDG_RUNTIME_DIR and HOME of the keyring daemon.
  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& home_dir() const { return home_dir_; }

 private:
  KeyringSession() = default;
  void Stop();
  // Gives DBUS_SESSION_BUS_ADDRESS back the value it had before Start.
  void RestoreBusAddress();

  std::unique_ptr<TempDir> root_dir_;  // removed after the session has stopped
  pid_t pid_ = -1;      // dbus-run-session, leader of its own process group
  int keep_alive_ = -1;  // closing it ends the session
  std::string root_, address_, runtime_dir_, home_dir_;
  bool sets_address_ = false;  // DBUS_SESSION_BUS_ADDRESS names this session's bus
  bool had_address_ = false;
  std::string previous_address_;
};

// True when `name` is an executable on PATH.
bool HaveExecutable(const std::string& name);

}  // namespace testsupport
