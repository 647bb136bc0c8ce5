#pragma once
// POSIX systems, run as root: vorn run as uid 65534 (through setpriv), with
// a copy of the program, a home folder and a working folder that user can
// reach, for the cases that need a user without root's rights.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/session_fixture.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace nobodyrun {

constexpr uid_t kNobody = 65534;

// A copy of `file` that every user may read and run, in a folder every
// user may pass through (the build tree may lie where uid 65534 cannot
// reach).
inline std::filesystem::path ReachableCopyOf(const std::filesystem::path& file) {
  static const testsupport::TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const std::filesystem::path to = dir.path() / file.filename();
  if (!std::filesystem::exists(to)) {
    std::filesystem::copy_file(file, to);
    std::filesystem::permissions(to, std::filesystem::perms(0755));
  }
  return to;
}

// The copy of vorn that uid 65534 runs.
inline const std::filesystem::path& NobodysVorn() {
  static const std::filesystem::path vorn = ReachableCopyOf(testsupport::VornBinary());
  return vorn;
}

// The home folder of the user who runs vorn (uid 65534, else root), with
// the configuration of `env`, in `root`, which every user may then pass
// through.
inline std::filesystem::path HomeIn(const testsupport::TempDir& root, const testsupport::VornEnv& env,
                                    bool as_nobody) {
  std::filesystem::permissions(root.path(), std::filesystem::perms(0755));
  const std::filesystem::path home = root.path() / "home";
  testsupport::WriteConfigFile(home, env.ReadConfig());
  const uid_t runner = as_nobody ? kNobody : 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(home)) {
    EXPECT_EQ(::lchown(e.path().c_str(), runner, runner), 0);
  }
  EXPECT_EQ(::chown(home.c_str(), runner, runner), 0);
  return home;
}

// Runs vorn with `command` as uid 65534 or as root, in `root`.
inline testsupport::RunResult RunVorn(bool as_nobody, const std::vector<std::string>& command,
                                      const testsupport::VornEnv& vorn_env, const std::filesystem::path& home,
                                      const testsupport::TempDir& root) {
  std::vector<std::string> argv;
  if (as_nobody) {
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", NobodysVorn().string()};
  } else {
    argv = {testsupport::VornBinary()};
  }
  argv.insert(argv.end(), command.begin(), command.end());
  auto env = vorn_env.Environment();
  env["HOME"] = home.string();
  return testsupport::RunProgram(argv, env, "", testsupport::kRunLimit, root.path());
}

}  // namespace nobodyrun
