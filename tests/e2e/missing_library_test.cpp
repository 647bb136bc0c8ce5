// A library vorn loads on first use that cannot be loaded: the commands that
// need it say which library it is and name the Debian package that holds it,
// with the codes and exit codes of the failure as before. A library is made
// unloadable by files that are no library under its names, first on
// LD_LIBRARY_PATH (so these tests are POSIX-only). The Secret Service and
// libcurl cases are here; SQLite's is HistoryRecording.WithoutLibsqlite,
// libzip's WorkflowRun.WorkbookWithoutLibzip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <zlib.h>

#include <fstream>
#include <memory>

#include "codes/cli_error.h"
#include "config_e2e_util.h"
#include "support/fake_platform.h"
#include "support/keyring_session.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

void HideLibrary(testsupport::VornEnv& env, std::initializer_list<const char*> names) {
  const auto dir = env.home() / "libs";
  std::filesystem::create_directories(dir);
  for (const char* name : names) std::ofstream(dir / name) << "no library";
  env.SetEnv("LD_LIBRARY_PATH", dir.string());
}

// Without libsecret no master key can be had, though a Secret Service runs
// (where the tools for one are installed): signing in with an encrypted
// token, and reading a token stored encrypted, say the library is missing,
// not that the keyring cannot be reached.
TEST(MissingLibrary, SecretServiceNamesLibsecret) {
  fake::FakePlatform fp;  // asked nothing: no request may be made
  testsupport::VornEnv env;
  if (testsupport::KeyringSession::Available()) {
    std::string why;
    testsupport::KeyringSession* keyring = testsupport::KeyringSession::Shared(&why);
    ASSERT_NE(keyring, nullptr) << why;
    env.SetEnv("DBUS_SESSION_BUS_ADDRESS", keyring->bus_address());
  }
  HideLibrary(env, {"libsecret-1.so.0", "libsecret-1.so"});
  const std::string cause = "no AES master key available: cannot load libsecret: ";
  const std::string package = " (install the Debian package libsecret-1-0)";

  env.WriteConfig("base_url: " + fp.BaseURL() + "\nencrypt: true\nlang: en\n");
  auto login = env.Run({"auth", "login", "vpat_0123456789abcdef"});
  EXPECT_EQ(login.exit_code, 7) << login.err;
  const std::string first = login.err.substr(0, login.err.find('\n'));
  EXPECT_THAT(first, HasSubstr("store pat: config token store: encrypt: " + cause)) << login.err;
  EXPECT_THAT(first, HasSubstr("libsecret-1.so.0"));
  EXPECT_THAT(first, EndsWith(package));
  EXPECT_THAT(login.err, HasSubstr("\nbusiness_code: 99999\n"));
  EXPECT_THAT(login.err, Not(HasSubstr("unreachable")));

  // A token stored encrypted under a key the store would hold.
  env.SetEnv("VORN_MASTER_KEY", configtest::kFixedKey);
  env.WriteConfig(testsupport::SessionConfig(
      {.base_url = fp.BaseURL(), .access_token = "tok-123", .extra = "lang: en\ncurrent_region: yq\n"}));
  env.UnsetEnv("LD_LIBRARY_PATH");
  ASSERT_EQ(env.Run({"config", "set", "encrypt", "true"}).exit_code, 0);
  env.UnsetEnv("VORN_MASTER_KEY");
  HideLibrary(env, {"libsecret-1.so.0", "libsecret-1.so"});
  auto ls = env.Run({"project", "ls", "--output", "json"});
  EXPECT_EQ(ls.exit_code, 3) << ls.out;
  EXPECT_EQ(configtest::BusinessCode(ls), 41201);
  const std::string hint = configtest::Text(configtest::Member(configtest::Member(configtest::Envelope(ls), "error"), "hint"));
  EXPECT_THAT(hint, HasSubstr("The stored token is encrypted and cannot be read (" + cause)) << hint;
  EXPECT_THAT(hint, HasSubstr(package + ")")) << hint;
}

// Without libcurl no platform call can be made: each command fails as it
// does when its call fails (its own code, type, exit code and retryable
// mark), naming libcurl and its package in the error, and its hint says which
// package to install, in the user's language, whatever the command made of
// the failure (region ls finds no regions).
TEST(MissingLibrary, PlatformCallNamesLibcurl) {
  fake::FakePlatform fp;
  testsupport::VornEnv env;
  const std::string session = "current_region: yq\ncurrent_project: P1\n";
  env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(), .extra = "lang: en\n" + session}));
  HideLibrary(env, {"libcurl.so.4", "libcurl.so"});
  auto r = env.Run({"data", "ls", "--output", "json"});
  EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
  EXPECT_EQ(configtest::BusinessCode(r), 10305);
  const std::string error = configtest::ErrorText(r);
  EXPECT_THAT(error, HasSubstr("cannot load libcurl: ")) << error;
  EXPECT_THAT(error, HasSubstr("libcurl.so.4"));
  EXPECT_THAT(error, EndsWith(" (install the Debian package libcurl4)"));

  const std::string hint_en = "libcurl cannot be loaded: install or update the Debian package libcurl4, then retry";
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"data", "ls"}, 10305},
      {{"data", "find", "-n", "x"}, 10407},
      {{"project", "ls"}, 99999},
      {{"workflow", "ls"}, 30001},
      {{"image", "ls"}, 20001},
      {{"region", "ls"}, 70001},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto run = env.Run(args);
    // 99999: the system row, which the registry does not hold.
    const codes::Entry* row = c.code == 99999 ? codes::FallbackRow("system") : codes::FindByCliCode(c.code);
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(run.exit_code, row->exit_code) << c.args[0] << " " << c.args[1] << run.out << run.err;
    EXPECT_EQ(configtest::BusinessCode(run), c.code) << c.args[1];
    const jsonv::Value envelope = configtest::Envelope(run);
    const jsonv::Value& e = configtest::Member(envelope, "error");
    EXPECT_EQ(configtest::Text(configtest::Member(e, "hint")), hint_en) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(configtest::Text(configtest::Member(e, "type")), row->type) << c.args[1];
    const jsonv::Value& retryable = configtest::Member(e, "retryable");
    EXPECT_TRUE(retryable.is_bool() && retryable.as_bool() == row->retryable) << c.args[1];
    EXPECT_EQ(configtest::DataText(run, "detail_hint_en"), hint_en) << c.args[1];
  }

  // The error lines, in Chinese.
  env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(), .extra = "lang: zh\n" + session}));
  auto zh = env.Run({"data", "ls"});
  EXPECT_EQ(zh.exit_code, 7);
  EXPECT_THAT(zh.err, HasSubstr("\nhint: 无法加载 libcurl：请安装或更新 Debian 软件包 libcurl4 后重试\n")) << zh.err;
  EXPECT_TRUE(fp.Requests().empty());
}

// A library under libcurl's name that loads but is no libcurl (zlib, which
// these tests link) lacks its functions: the error names the first one
// missing, and the hint the package, as for a library that is not there.
TEST(MissingLibrary, LibcurlWithoutItsSymbols) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &info), 0);
  ASSERT_NE(info.dli_fname, nullptr);
  fake::FakePlatform fp;
  testsupport::VornEnv env;
  env.WriteConfig(testsupport::SessionConfig(
      {.base_url = fp.BaseURL(), .extra = "lang: en\ncurrent_region: yq\ncurrent_project: P1\n"}));
  const auto dir = env.home() / "libs";
  std::filesystem::create_directories(dir);
  for (const char* name : {"libcurl.so.4", "libcurl.so"}) std::filesystem::copy_file(info.dli_fname, dir / name);
  env.SetEnv("LD_LIBRARY_PATH", dir.string());
  auto r = env.Run({"data", "ls", "--output", "json"});
  EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
  EXPECT_EQ(configtest::BusinessCode(r), 10305);
  EXPECT_THAT(configtest::ErrorText(r), EndsWith("cannot load libcurl: libcurl.so.4: missing symbol curl_global_init"));
  const jsonv::Value envelope = configtest::Envelope(r);
  EXPECT_EQ(configtest::Text(configtest::Member(configtest::Member(envelope, "error"), "hint")),
            "libcurl cannot be loaded: install or update the Debian package libcurl4, then retry");
  EXPECT_TRUE(fp.Requests().empty());
}

}  // namespace
