// vorn's own files in a profile folder whose path runs past 260 characters,
// which Windows reaches only through the long form of a path: the leftover
// of a save cut short goes at the next save, and a legacy token file moves
// into the settings and goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config_e2e_util.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(LongProfileFolder, LeftoversGoAndTheLegacyTokenMoves) {
  testsupport::VornEnv env;
  env.MoveHome(std::string(230, 'p'));
  env.SetEnv("VORN_MASTER_KEY", configtest::kFixedKey);
  // The history stays off, and the run starts beside the profile folder:
  // Wine finds no final path of a folder past 260 characters
  // (GetFinalPathNameByHandleW), nor starts a process in one.
  env.WriteConfig("base_url: http://127.0.0.1:9\nlang: en\nhistory_enabled: false\n");
  const fs::path dir = env.home() / ".vorn";
  ASSERT_GT(platform::PathText(dir / "config.yaml").size(), 260u);
  const fs::path leftover = dir / "config.yaml.tmp-Ab12Cd";
  const fs::path kept = dir / "config.yaml.tmp-keep.bak";
  const fs::path legacy = dir / "token.json";
  Write(leftover, std::string("encrypt: false\n") + configtest::kPlainTokenConfig);
  Write(kept, "mine");
  Write(legacy, R"({"access_token":"old-acc","refresh_token":"old-ref","expires_at":"2031-05-06T07:08:09Z"})");

  auto r = env.Run({"config", "set", "lang", "en"}, "", testsupport::kRunLimit, env.outer().path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(testsupport::ReadFile(kept), "mine");
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_NE(env.ReadConfig().find("token: aes256gcm:"), std::string::npos) << env.ReadConfig();
}

}  // namespace
