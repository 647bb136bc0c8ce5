// Local input that never ends or never starts: the configuration, the
// legacy token file and the --json sources are read only from regular files
// (or standard input for "-") and at most 16 MiB. Each run ends promptly with
// the error the command gives for input it cannot read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "config_e2e_util.h"
#include "support/fake_platform.h"
#include "support/vorn_process.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr size_t kLimit = size_t{16} << 20;

// Writes a file of `size` bytes: a JSON object padded with blanks, so only
// its size can make it fail.
void WritePadded(const fs::path& p, size_t size) {
  std::string text = "{}";
  text.resize(size, ' ');
  std::ofstream(p, std::ios::binary) << text;
}

struct Case {
  const char* name;
  std::function<void(testsupport::VornEnv&)> plant;  // the hostile input, under HOME
  std::vector<std::string> args;                     // "{home}" is replaced by HOME
  std::string stdin_text;
  int exit_code;      // project ls reports input errors as code 2, which exits 7
  std::string error;  // what data.error of the JSON envelope holds; "{home}" as above
};

std::string Expand(std::string s, const fs::path& home) {
  for (size_t at; (at = s.find("{home}")) != std::string::npos;) s.replace(at, 6, home.string());
  return s;
}

TEST(LocalInput, EndlessOrSpecialInputEndsInAClearError) {
  fake::FakePlatform fp;  // no rule: no case may reach the platform
  const std::string session = "base_url: " + fp.BaseURL() + "\nlang: en\n" + configtest::kPlainTokenConfig;
  auto config = [session](testsupport::VornEnv& env) { env.WriteConfig(session); };
  auto link_config = [](const char* target) {
    return [target](testsupport::VornEnv& env) {
      fs::create_directories(env.home() / ".vorn");
      fs::create_symlink(target, env.config_path());
    };
  };
  const std::string bad_json = "failed to parse JSON input: ";
  const std::vector<Case> cases = {
      {"--json @/dev/zero", config, {"project", "ls", "--json", "@/dev/zero"}, "", 7,
       "read file /dev/zero: /dev/zero is not a regular file"},
      {"yes | --json -", config, {"project", "ls", "--json", "-"}, [] {
         std::string y;
         for (size_t i = 0; i < kLimit / 2 + 16; ++i) y += "y\n";
         return y;
       }(), 7, "read stdin: standard input is larger than 16 MiB"},
      {"--json @fifo",
       [config](testsupport::VornEnv& env) {
         config(env);
         ASSERT_EQ(::mkfifo((env.home() / "in.json").c_str(), 0600), 0);
       },
       {"auth", "logout", "--json", "@{home}/in.json"}, "", 2,
       bad_json + "read file {home}/in.json: {home}/in.json is not a regular file"},
      {"--json @file of 16 MiB and one byte",
       [config](testsupport::VornEnv& env) {
         config(env);
         WritePadded(env.home() / "big.json", kLimit + 1);
       },
       {"auth", "logout", "--json", "@{home}/big.json"}, "", 2,
       bad_json + "read file {home}/big.json: {home}/big.json is larger than 16 MiB"},
      {"config.yaml -> /dev/zero", link_config("/dev/zero"), {"config", "show"}, "", 7,
       "config read error: {home}/.vorn/config.yaml is not a regular file"},
      {"config.yaml as a FIFO",
       [](testsupport::VornEnv& env) {
         fs::create_directories(env.home() / ".vorn");
         ASSERT_EQ(::mkfifo(env.config_path().c_str(), 0600), 0);
       },
       {"config", "show"}, "", 7, "config read error: {home}/.vorn/config.yaml is not a regular file"},
      {"config.yaml of 16 MiB and one byte",
       [](testsupport::VornEnv& env) {
         fs::create_directories(env.home() / ".vorn");
         WritePadded(env.config_path(), kLimit + 1);
       },
       {"config", "show"}, "", 7, "config read error: {home}/.vorn/config.yaml is larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::VornEnv env;
    c.plant(env);
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(Expand(a, env.home()));
    args.insert(args.end(), {"--output", "json"});
    auto r = env.Run(args, c.stdin_text, testsupport::kRunLimit);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    const std::string want = Expand(c.error, env.home());
    // Each command words the merge error in its own sentence around it.
    EXPECT_THAT(configtest::ErrorText(r), HasSubstr(want));
  }
  EXPECT_TRUE(fp.Requests().empty());
}

// The legacy token file is moved into the configuration only when it can be
// read; a FIFO in its place is passed over at once, as any unusable file is.
TEST(LocalInput, LegacyTokenFIFOIsPassedOver) {
  testsupport::VornEnv env;
  env.WriteConfig("lang: en\n");
  const fs::path token = env.home() / ".vorn" / "token.json";
  ASSERT_EQ(::mkfifo(token.c_str(), 0600), 0);
  auto r = env.Run({"auth", "logout", "--output", "json"}, "", testsupport::kRunLimit);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(configtest::Text(configtest::Member(configtest::Envelope(r), "message")), "Not logged in; no logout needed");
  EXPECT_TRUE(fs::is_fifo(token));
}

}  // namespace
