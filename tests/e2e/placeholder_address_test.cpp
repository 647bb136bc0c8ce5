// The built-in addresses of the platform and the assistant service are
// placeholders in the "invalid" domain: vorn never looks them up, it fails at
// once the way a failed look-up fails and names the setting to make. Every
// run here has its name look-ups trapped (no name server is asked), which is
// also how the tests see that none is made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/session_fixture.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace {

using testing::HasSubstr;
using testsupport::RunResult;

// Header {"alg":"none"}, claims {"userId":10304}: the assistant user id.
constexpr const char* kJWT = "eyJhbGciOiJub25lIn0.eyJ1c2VySWQiOjEwMzA0fQ.sig";

struct Outcome {
  int exit_code = -1;
  long long business_code = -1;
  std::string error;                 // the envelope's error detail text
  std::string err;                   // standard error of the table run
  std::vector<std::string> lookups;  // names asked for, over both runs
};

// Runs `args` once as a table and once with --output json, with `extra`
// configuration lines and name look-ups trapped.
Outcome RunTrapped(const std::vector<std::string>& args, const std::string& extra) {
  testsupport::VornEnv env;
  const auto log = env.home() / "lookups.log";
  testsupport::TrapNameLookups(env, log);
  env.WriteConfig(testsupport::SessionConfig(
      {.access_token = kJWT,
       .extra = "lang: en\nhistory_enabled: false\ncurrent_region: yq\ncurrent_project: P1\n" + extra}));
  Outcome o;
  RunResult table = env.Run(args);
  o.err = table.err;
  std::vector<std::string> json_args = args;
  json_args.insert(json_args.end(), {"--output", "json"});
  RunResult json = env.Run(json_args);
  o.exit_code = json.exit_code;
  EXPECT_EQ(table.exit_code, json.exit_code) << table.err;
  auto v = jsonv::Parse(json.out);
  if (v) {
    const jsonv::Value* detail = v->get("error") ? v->get("error")->get("detail") : nullptr;
    if (const jsonv::Value* c = detail ? detail->get("business_code") : nullptr; c && c->is_number()) {
      o.business_code = static_cast<long long>(c->number());
    }
    if (const jsonv::Value* e = v->get("data") ? v->get("data")->get("error") : nullptr; e && e->is_string()) {
      o.error = e->as_string();
    }
  } else {
    ADD_FAILURE() << "not an envelope: " << json.out << json.err;
  }
  o.lookups = testsupport::OutputLines(testsupport::ReadFile(log));
  return o;
}

TEST(PlaceholderAddress, ThePlatformIsNeverLookedUp) {
  const std::vector<std::string> args = {"data", "ls", "/Files"};
  // No base_url: the built-in placeholder.
  Outcome unset = RunTrapped(args, "");
  EXPECT_TRUE(unset.lookups.empty()) << unset.lookups.front();
  EXPECT_THAT(unset.err, HasSubstr(": base_url is not set: vorn config set base_url https://<your platform>\n"));
  EXPECT_THAT(unset.error, testing::EndsWith(": base_url is not set: vorn config set base_url https://<your platform>"));

  // Any name that does not resolve, for comparison: looked up (and retried),
  // failing with the same exit code and error row.
  Outcome unknown = RunTrapped(args, "base_url: https://nowhere.vorn.test\n");
  ASSERT_FALSE(unknown.lookups.empty());
  EXPECT_EQ(unknown.lookups.front(), "nowhere.vorn.test");
  EXPECT_THAT(unknown.error, HasSubstr("nowhere.vorn.test"));
  EXPECT_EQ(unset.exit_code, 7);  // the listing's own row for a failed exchange
  EXPECT_EQ(unset.exit_code, unknown.exit_code);
  EXPECT_EQ(unset.business_code, unknown.business_code);

  // A placeholder written by hand, in any case and with a final dot, is
  // passed over as well.
  Outcome typed = RunTrapped(args, "base_url: https://user:pw@Platform.Example.INVALID.:8443/\n");
  EXPECT_TRUE(typed.lookups.empty()) << typed.lookups.front();
  EXPECT_EQ(typed.exit_code, unknown.exit_code);
  EXPECT_EQ(typed.business_code, unknown.business_code);
}

TEST(PlaceholderAddress, TheAssistantIsNeverLookedUp) {
  const std::vector<std::string> args = {"terminal", "ls-resource"};
  // No ruzivar_base_url: the built-in placeholder chosen from base_url.
  Outcome unset = RunTrapped(args, "");
  EXPECT_TRUE(unset.lookups.empty()) << unset.lookups.front();
  const std::string why =
      "ruzivar POST /chat_svr/intelligent_analysis_get_resource_cfg: ruzivar_base_url is not set: "
      "vorn config set ruzivar_base_url https://<your assistant service>";
  EXPECT_THAT(unset.err, HasSubstr(": " + why + "\n"));
  EXPECT_EQ(unset.error, why);

  Outcome unknown = RunTrapped(args, "ruzivar_base_url: https://nowhere.vorn.test\n");
  ASSERT_FALSE(unknown.lookups.empty());
  EXPECT_EQ(unknown.lookups.front(), "nowhere.vorn.test");
  EXPECT_NE(unset.exit_code, 0);
  EXPECT_EQ(unset.exit_code, unknown.exit_code);
  EXPECT_EQ(unset.business_code, unknown.business_code);
}

}  // namespace
