// The assistant client over TLS: it trusts the authorities of the hashed
// directory SSL_CERT_DIR names. The trust setting is chosen once per process,
// so each case runs in a process of its own (the test binary started again by
// the death-test machinery) with its own directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fake_platform.h"
#include "support/test_certs.h"
#include "support/vorn_process.h"
#include "terminal/ruzivar_client.h"

namespace {

// Exit codes of the child.
constexpr int kAccepted = 0;
constexpr int kRefused = 1;
constexpr int kOther = 2;

[[noreturn]] void CallUserIdThroughTls(bool trusting) {
  int code = kOther;
  {
    testsupport::TempDir dir;
    fake::TrustDirs trust;
    if (!fake::MakeTrustDirs(dir.path().string(), trust)) {
      std::fprintf(stderr, "cannot make certificates\n");
      std::_Exit(kOther);
    }
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      unsetenv(v);
    }
    setenv("SSL_CERT_DIR", (trusting ? trust.trusting : trust.other).c_str(), 1);
    fake::FakePlatform fp(fake::Options::Tls(trust.server.cert_file, trust.server.key_file));
    fp.On("POST", "/chat_svr/get_user_id", fake::Answer::Json(R"({"ret":0,"user_id":"42"})"));
    terminal::RuzivarClient rc;
    rc.BaseURL = fp.BaseURL();
    rc.ClientApp = "vorn";
    auto r = rc.FetchUserIdentity("tok", "");
    const size_t sent = fp.Count("POST", "/chat_svr/get_user_id");
    std::fprintf(stderr, "%s (requests: %zu)\n", r ? ("user " + r->UserID).c_str() : r.error().c_str(), sent);
    if (r && r->UserID == "42" && sent == 1) code = kAccepted;
    if (!r && sent == 0) code = kRefused;
  }
  std::_Exit(code);
}

class RuzivarTls : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RuzivarTls, AcceptsServerWhoseAuthorityIsInTheHashedDirectory) {
  EXPECT_EXIT(CallUserIdThroughTls(true), ::testing::ExitedWithCode(kAccepted), "user 42 \\(requests: 1\\)");
}

TEST_F(RuzivarTls, RefusesServerWhoseAuthorityTheDirectoryLacks) {
  EXPECT_EXIT(CallUserIdThroughTls(false), ::testing::ExitedWithCode(kRefused),
              "ruzivar POST /chat_svr/get_user_id: SSL certificate problem.*\\(requests: 0\\)");
}

}  // namespace
