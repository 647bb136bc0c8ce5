/*
 * Checks the rules around a terminal container's address, secrets and saved state. CheckExecdURL
 * decides which addresses may be used, MaskSecret shortens a secret for display, and
 * RecordWorkspace copies the credentials of a workspace into the config, where ContainerRecorded
 * later looks for both ids. The config is passed in and changed in place, so each case starts from
 * a new one.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "config/token_crypto.h"
#include "support/scoped_env.h"
#include "terminal/container.h"

namespace {

// Blanks are trimmed before the length is judged, so "  abcdefgh  " counts as 8 bytes and stays
// hidden. The first and last four bytes appear only from 9 bytes on.
TEST(MaskSecret, ShowsEndsOnlyOfLongSecrets) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"abcdefgh", "***"},                // 8 bytes: nothing shown
      {"abcdefghi", "abcd...fghi"},       // 9 bytes: only the middle byte hidden
      {"  abcdefgh  ", "***"},            // blanks do not count
      {" abcdefghijkl ", "abcd...ijkl"},
      {"", "***"},
      {"   ", "***"},
      {"密钥密钥", "\xE5\xAF\x86\xE9...\x86\xE9\x92\xA5"},  // 12 bytes, cut by bytes
  };
  for (const auto& c : cases) EXPECT_EQ(terminal::MaskSecret(c.in), c.want) << '"' << c.in << '"';
}

// Plain http depends on the parsed host as a whole, not on how the text begins:
// "127.0.0.1.evil.example" starts like a loopback address and is refused. Scheme and host ignore
// case, and a malformed port or an unclosed bracket is refused too.
TEST(ExecdURL, HttpsOrPlainHttpToThisMachineOnly) {
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"https://exec.example.com/task/1", true},
      {"HTTPS://exec.example.com", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.9.8.7/x", true},
      {"HTTP://LocalHost:1/p?q", true},
      {"http://[::1]:9000/a", true},
      {"http://localhost", true},
      {"http://exec.example.com", false},
      {"http://10.0.0.5:8080", false},
      {"http://[::2]:80", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://localhost.evil.example/", false},
      {"http://127.0.0.1@evil.example/", false},  // user info: the host is after "@"
      {"http://127.0.0.1:80@evil.example", false},
      {"http://127.0.0.1:x/", false},
      {"http://[::1", false},
      {"ws://127.0.0.1", false},
      {"exec.example.com", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto r = terminal::CheckExecdURL(c.url);
    EXPECT_EQ(r.has_value(), c.ok) << c.url;
    if (!r) {
      EXPECT_EQ(r.error(), "execd url must use https: " + c.url);
    }
  }
}

TEST(ContainerRecorded, NeedsBothIDs) {
  config::Config cfg;
  cfg.TerminalTaskID = "t1";
  EXPECT_FALSE(terminal::ContainerRecorded(cfg));
  // An id of blanks counts as missing.
  cfg.TerminalWorkspaceID = "  ";
  EXPECT_FALSE(terminal::ContainerRecorded(cfg));
  cfg.TerminalWorkspaceID = "w1";
  EXPECT_TRUE(terminal::ContainerRecorded(cfg));
}

terminal::WorkspaceCreds Creds() {
  terminal::WorkspaceCreds c;
  c.URL = "https://e.example";
  c.Token = " tok ";
  c.TaskID = "t1";
  c.WorkspaceID = "";  // saved as the service gave it
  c.Status = "starting";
  return c;
}

// Here blanks count as a value: "  " is kept, and only a truly empty id takes "10304".
TEST(RecordWorkspace, UserIDIsFilledOnlyWhileEmpty) {
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {{"", "10304"}, {"  ", "  "}, {"77", "77"}};
  for (const auto& c : cases) {
    config::Config cfg;
    // With encryption off the stored token can be compared as text, which shows that " tok " was
    // trimmed.
    cfg.Encrypt = false;
    cfg.UserID = c.before;
    ASSERT_TRUE(terminal::RecordWorkspace(cfg, Creds(), "10304"));
    EXPECT_EQ(cfg.UserID, c.after) << '"' << c.before << '"';
    EXPECT_EQ(cfg.TerminalURL, "https://e.example");
    EXPECT_EQ(cfg.TerminalToken, "tok");
    EXPECT_EQ(cfg.TerminalTaskID, "t1");
    EXPECT_EQ(cfg.TerminalWorkspaceID, "");
    EXPECT_EQ(cfg.TerminalWorkspaceStatus, "starting");
  }
}

TEST(RecordWorkspace, TokenThatCannotBeProtectedChangesNothing) {
  testsupport::ScopedEnv bad_key(config::kMasterKeyEnv, "not a key");
  // Called once the bad key is in place and again at the end, so that key state isn't carried
  // between tests.
  config::ResetFixedMasterKeyForTesting();
  config::Config cfg;
  cfg.TerminalURL = "https://old.example";
  cfg.TerminalToken = "old";
  // The whole config is compared with this copy, so a URL or id written before the token failed
  // would be noticed.
  const config::Config before = cfg;
  EXPECT_FALSE(terminal::RecordWorkspace(cfg, Creds(), "10304"));
  EXPECT_EQ(cfg, before);
  config::ResetFixedMasterKeyForTesting();
}

}  // namespace
