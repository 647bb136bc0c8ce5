/*
 * Saves configurations into a temporary home and checks the result, either as raw text, where
 * layout and quoting matter, or through config::Load, where the values matter. The fixture
 * supplies the folder and file paths and the helpers that read, write and inspect them. The
 * remaining tests cover what surrounds the write: the lock file beside the configuration, the file
 * modes, and the error when the folder cannot be made.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config/config.h"
#include "config/yaml_writer.h"
#include "platform/file_lock.h"
#include "support/home_fixture.h"

namespace {

using config::Config;

class SaveTest : public testsupport::TempHome {};

// The expected text fixes the key order and the defaults. Language is set to "en" but the file
// still says "lang: zh", because that key comes from Lang. Tools come out sorted by name, so aws
// precedes ossutil although it was added second.
TEST_F(SaveTest, WritesEveryKeyButLanguageInOrder) {
  Config c;
  c.AvailableRegions = {"北京", "QOZ-Center"};
  c.Tools = {{"ossutil", "/opt/oss util"}, {"aws", "/usr/bin/aws"}};
  c.LoginTime = "2030-01-01 08:00:00";
  c.Language = "en";
  ASSERT_TRUE(c.Save());
  EXPECT_EQ(ReadConfig(),
            "version: 1\n"
            "base_url: " + config::DefaultBaseURL() + "\n"
            "client_app: vorn-cloud-cli\n"
            "lang: zh\n"
            "default_output: table\n"
            "history_max: 1000\n"
            "history_enabled: true\n"
            "current_user: \"\"\n"
            "current_region: \"\"\n"
            "available_regions:\n"
            "  - 北京\n"
            "  - QOZ-Center\n"
            "current_project: \"\"\n"
            "data_cwd: /Files\n"
            "data_work_path: \"\"\n"
            "share_personal_path: \"\"\n"
            "vorn_work_user_path: \"\"\n"
            "username: \"\"\n"
            "token: \"\"\n"
            "token_expires_at: null\n"
            "login_time: \"2030-01-01 08:00:00\"\n"
            "timeout: 30\n"
            "encrypt: true\n"
            "user_id: \"\"\n"
            "ruzivar_base_url: \"\"\n"
            "terminal_url: \"\"\n"
            "terminal_token: \"\"\n"
            "terminal_task_id: \"\"\n"
            "terminal_workspace_id: \"\"\n"
            "terminal_workspace_status: \"\"\n"
            "tools:\n"
            "  aws: /usr/bin/aws\n"
            "  ossutil: /opt/oss util\n");
}

TEST_F(SaveTest, EmptyCollectionsAndAbsentExpiry) {
  // Encoding alone is enough here, so no file is written. Empty collections must appear as [] and
  // {}, since a bare key would read back as null.
  std::string text = config::EncodeYAML(Config{});
  EXPECT_NE(text.find("available_regions: []\n"), std::string::npos);
  EXPECT_NE(text.find("tools: {}\n"), std::string::npos);
  EXPECT_NE(text.find("token_expires_at: null\n"), std::string::npos);
  EXPECT_EQ(text.find("language"), std::string::npos);
}

// Three styles are expected. Plain text stays bare; text that a YAML reader could take for a
// boolean, null or number, such as "Off" or "1:20", gets double quotes, as does text with a line
// break, which needs an escape. Text with YAML punctuation gets single quotes, with an inner quote
// doubled: it's becomes 'it''s.
TEST(YAMLScalar, QuotingStyle) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"/Files", "/Files"},
      {"https://h.example/x?y=1", "https://h.example/x?y=1"},
      {"北京", "北京"},
      {"", "\"\""},
      {"true", "\"true\""},
      {"Off", "\"Off\""},
      {"~", "\"~\""},
      {"0123", "\"0123\""},
      {"1:20", "\"1:20\""},
      {"a: b", "'a: b'"},
      {"it's #1", "'it''s #1'"},
      {"line\nbreak", "\"line\\nbreak\""},
  };
  for (const auto& c : cases) EXPECT_EQ(config::YAMLScalar(c.in), c.out) << c.in;
}

// Each text goes through scalar fields, a list item and a map value, because a text that is
// harmless in one position can break the syntax in another.
TEST_F(SaveTest, HostileTextsRoundTrip) {
  const std::vector<std::string> texts = {
      "", " ", "  lead", "trail  ", "true", "False", "YES", "no", "on", "OFF", "y", "N", "~", "null", "NULL",
      "0", "0123", "-1", "+1", "0x1F", "0o17", "0b101", "1e3", "1.5", ".5", "-.inf", ".Inf", ".nan", "NaN",
      "1:20", "190:20:30.15", "2001-12-14", "2001-12-14t21:59:43.10-05:00", "2030-01-01 08:00:00",
      "# comment", "a # b", "a#b", "key: value", "ends:", ":lead", "- dash", "-", "--- doc", "...", "? q", "&anchor",
      "*alias", "!tag", "|block", ">fold", "'single'", "\"double\"", "%dir", "@at", "`tick`", "[1, 2]", "{a: 1}",
      "a, b", "multi\nline\n", "tab\there", "cr\rx", "nul\x01" "x", "bell\x07", "del\x7f", "back\\slash",
      "\xC2\x85" "nel", "ls\xE2\x80\xA8ps\xE2\x80\xA9", "\xEF\xBB\xBF" "bom", "中文 名称", "QOZ-云杉", "=", "<<",
      "{\"access_token\":\"abc\",\"expires_at\":\"9999-12-31T23:59:59Z\"}", "aes256gcm:QUJD+/==",
  };
  for (const auto& t : texts) {
    // The quoted form names the failing text, with control characters escaped so that they stay
    // readable in the log.
    SCOPED_TRACE(config::YAMLScalar(t));
    Config c;
    c.CurrentProject = t;
    c.Token = t;
    c.TerminalToken = t;
    c.DataCwd = t;
    c.TokenExpiresAt = t;
    c.AvailableRegions = {t, "x"};
    // An empty text is replaced by "p", so an empty tool path is not part of this test.
    c.Tools = {{"aws", t.empty() ? "p" : t}};
    c.Lang = c.Language = "en";
    ASSERT_TRUE(c.Save());
    auto back = config::Load();
    ASSERT_TRUE(back) << back.error() << "\n" << ReadConfig();
    EXPECT_EQ(back->CurrentProject, t);
    EXPECT_EQ(back->Token, t);
    EXPECT_EQ(back->DataCwd, t);
    EXPECT_EQ(back->TokenExpiresAt, t);
    EXPECT_EQ(back->AvailableRegions, c.AvailableRegions);
    EXPECT_EQ(back->Tools, c.Tools);
  }
}

TEST_F(SaveTest, FullRecordRoundTrips) {
  Config c;
  c.Version = 3;
  // Language has no key of its own in the file, so both fields get the same value; otherwise the
  // comparison of whole records at the end could not hold.
  c.Lang = c.Language = "en";
  c.DefaultOutput = "json";
  c.HistoryMax = -5;
  c.HistoryEnabled = false;
  c.CurrentUser = "alice";
  c.CurrentRegion = "QOZ-Shenzhen1";
  c.CurrentProject = "p-1";
  c.Username = "alice@example.org";
  c.TokenExpiresAt = "9999-12-31T23:59:59Z";
  c.Timeout = 45;
  c.Encrypt = false;
  c.UserID = "12345";
  c.TerminalWorkspaceStatus = "running";
  ASSERT_TRUE(c.Save());
  auto back = config::Load();
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, c);
}

// The test holds the lock through its own FileLock on config.yaml.lock. Save must fail at once
// instead of waiting, since the holder is released further down in this same thread.
TEST_F(SaveTest, RefusedWhileAnotherHolderHasTheLock) {
  WriteConfig("lang: en\n# keep me\n");
  const std::string before = ReadConfig();
  auto holder = platform::FileLock::Open(File() + ".lock");
  ASSERT_TRUE(holder) << holder.error();
  ASSERT_TRUE(holder->TryLockExclusive());

  auto r = config::Save(Config{});
  ASSERT_FALSE(r);
  // Searching with rfind from position 0 can match only at the start, so this checks the prefix
  // and leaves the system's own message free.
  EXPECT_EQ(r.error().rfind("config: flock exclusive error: ", 0), 0u) << r.error();
  EXPECT_EQ(ReadConfig(), before);

  ASSERT_TRUE(holder->Unlock());
  EXPECT_TRUE(config::Save(Config{}));
  // The handwritten comment and short content are gone, which shows that the second Save really
  // wrote the file.
  EXPECT_NE(ReadConfig(), before);
}

TEST_F(SaveTest, TightensModesOverLooserOnes) {
  WriteConfig("lang: en\n");
  // The loose modes are set explicitly, so the starting point does not depend on the umask of the
  // test run.
  std::filesystem::permissions(Dir(), std::filesystem::perms(0755));
  std::filesystem::permissions(File(), std::filesystem::perms(0644));
  ASSERT_TRUE(config::Save(Config{}));
#ifndef _WIN32  // no file modes on Windows
  EXPECT_EQ(Mode(Dir()), 0700u);
  EXPECT_EQ(Mode(File()), 0600u);
#endif
  // No temporary files are left behind.
  for (const auto& e : std::filesystem::directory_iterator(Dir()))
    EXPECT_TRUE(e.path().filename() == "config.yaml" || e.path().filename() == "config.yaml.lock") << e.path();
}

// No configuration is written first, so Save itself has to create the folder as well as the file.
TEST_F(SaveTest, FreshSaveCreatesPrivateFolderAndFile) {
  ASSERT_TRUE(config::Save(Config{}));
  EXPECT_TRUE(std::filesystem::is_regular_file(File()));
#ifndef _WIN32  // no file modes on Windows
  EXPECT_EQ(Mode(Dir()), 0700u);
  EXPECT_EQ(Mode(File()), 0600u);
#endif
}

TEST_F(SaveTest, FolderThatCannotBeCreated) {
  // A plain file where the folder should be.
  std::ofstream(home_ + "/.vorn") << "x";
  // The failure must come back as an error value that names the mkdir step, not as an exception.
  auto r = config::Save(Config{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("config: mkdir error: ", 0), 0u) << r.error();
}

}  // namespace
