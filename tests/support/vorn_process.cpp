/*
 * Keeps the settings of a test's vorn runs and turns them into calls of RunProgram. Each run
 * builds its environment afresh from the current home and the extra variables, so a change counts
 * from the next run on.
 */
#include "support/vorn_process.h"

#include "platform/path_text.h"
#include "support/session_fixture.h"

namespace testsupport {

namespace fs = std::filesystem;

VornEnv::VornEnv() = default;

void VornEnv::MoveHome(std::string_view name) {
  const fs::path to = home_.path() / platform::Utf8Path(name);
  fs::create_directory(to);
  for (const auto& e : fs::directory_iterator(home_.path())) {
    // The new folder lies inside the old home and may be listed too; it must be skipped, as a
    // folder cannot be moved into itself.
    if (e.path() != to) fs::rename(e.path(), to / e.path().filename());
  }
  profile_ = to;
}

std::map<std::string, std::string> VornEnv::Environment() const {
  std::map<std::string, std::string> env = SystemEnvironment(home());
  // Assigning lets an extra variable replace the system's value of the same name.
  for (const auto& [k, v] : extra_) env[k] = v;
  return env;
}

RunResult VornEnv::Run(const std::vector<std::string>& args, const std::string& stdin_text,
                       std::chrono::milliseconds limit, const fs::path& cwd,
                       const RunOptions& options) const {
  std::vector<std::string> argv = {VornBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions run_options = options;
  // A limit given for this run wins over the one set for all runs.
  if (run_options.address_space_limit == 0) run_options.address_space_limit = address_space_;
  return RunProgram(argv, Environment(), stdin_text, limit, cwd.empty() ? home() : cwd, run_options);
}

void VornEnv::WriteConfig(const std::string& yaml) const { WriteConfigFile(home(), yaml); }

std::string VornEnv::ReadConfig() const { return ReadFile(config_path()); }

std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    // Steps over the line end: "a\n\nb\n" gives "a", "" and "b", with no empty line after the
    // last.
    start = nl + 1;
  }
  return out;
}

}  // namespace testsupport
