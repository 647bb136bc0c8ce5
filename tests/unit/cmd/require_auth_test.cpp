/*
 * Checks when a stored token lets a command go on and which error it gives otherwise. Each row
 * stores a token text in a fresh config, builds a context from it and calls RequireAuth with the
 * code the failure should carry.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "cmd/context.h"
#include "config/config.h"
#include "config/token_bundle.h"
#include "jsonv/json.h"

namespace {

using namespace std::chrono;

// Local wall-clock time with no zone mark, the second form of expiry the check has to understand.
std::string LocalForm(system_clock::time_point t) {
  std::time_t tt = system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string RFC3339UTC(system_clock::time_point t) {
  std::time_t tt = system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

TEST(RequireAuth, Table) {
  // Read once, so the relative expiries share one base. Four minutes ahead already counts as
  // expired while ten passes, so the check keeps a margin somewhere between the two.
  const auto now = system_clock::now();
  struct Case {
    std::string token;  // the stored text (encrypt off: the bundle's JSON)
    bool passes;
  } cases[] = {
      {config::BundleToJSON({"a", "", "9999-12-31T23:59:59Z"}), true},
      {config::BundleToJSON({"a", "", RFC3339UTC(now + minutes(4))}), false},
      {config::BundleToJSON({"a", "", LocalForm(now + minutes(10))}), true},
      {config::BundleToJSON({"a", "", "31/12/9999"}), false},
      {config::BundleToJSON({"a", "", ""}), false},
      {config::BundleToJSON({"", "", "9999-12-31T23:59:59Z"}), false},
      {"", false},
      {"not json", false},
  };
  for (const auto& c : cases) {
    auto cfg = std::make_shared<config::Config>();
    cfg->Encrypt = false;
    cfg->Token = c.token;
    auto ctx = cmd::NewContext(cfg, false);
    auto r = cmd::RequireAuth(*ctx, 70102);
    ASSERT_EQ(r.has_value(), c.passes) << c.token;
    // Rows that pass have no error to look at; r.error() may be read only when there is no value.
    if (r) continue;
    const codes::CliError* e = r.error().cli();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->CliCode(), 70102);
    EXPECT_EQ(e->ExitCode(), 3);
    EXPECT_EQ(jsonv::Write(e->data), R"({"error":"not logged in or token expired"})");
  }
  // A context built without a config has no token store, which gets its own message but still the
  // caller's code.
  cmd::Context bare;
  auto r = cmd::RequireAuth(bare, 70201);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().cli()->CliCode(), 70201);
  EXPECT_EQ(jsonv::Write(r.error().cli()->data), R"({"error":"token store not available"})");
}

}  // namespace
