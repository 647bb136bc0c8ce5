// Which certificate authorities a platform call trusts: those of the hashed
// directory SSL_CERT_DIR names, looked up there alone.
#include <gtest/gtest.h>

#include "data_session.h"
#include "support/test_certs.h"

namespace {

TEST(TlsTrust, PlatformCallTrustsTheHashedDirectoryNamedBySslCertDir) {
  testsupport::TempDir dir;
  fake::TrustDirs trust;
  ASSERT_TRUE(fake::MakeTrustDirs(dir.path().string(), trust));
  fake::FakePlatform fp(fake::Options::Tls(trust.server.cert_file, trust.server.key_file));
  fp.On("POST", datatest::kMetaQuery, fake::Answer::Json(R"({"code":0,"data":{"total":0,"records":[]}})"));
  ASSERT_TRUE(fp.BaseURL().starts_with("https://"));

#ifdef _WIN32
  const std::string sep = ";";  // a list of directories is ";"-separated there
#else
  const std::string sep = ":";
#endif
  struct Case {
    std::string cert_dir;
    int exit_code;
  } cases[] = {
      {trust.trusting, 0},
      // A list, as OpenSSL reads the variable: the authority sits in its second entry.
      {(dir.path() / "missing").string() + sep + trust.trusting, 0},
      // Hashed names, but not the server's authority: refused, and the command
      // reports the failed handshake as it reports any network failure.
      {trust.other, 7},
  };
  for (const auto& c : cases) {
    fp.Reset();
    fp.On("POST", datatest::kMetaQuery, fake::Answer::Json(R"({"code":0,"data":{"total":0,"records":[]}})"));
    testsupport::VornEnv env;
    datatest::WriteSession(env, fp, "/Files");
    env.SetEnv("SSL_CERT_DIR", c.cert_dir);
    auto r = env.Run({"data", "ls", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.cert_dir << "\n" << r.out << r.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(fp.Count("POST", datatest::kMetaQuery), 1u) << c.cert_dir;
      continue;
    }
    EXPECT_EQ(fp.Count("POST", datatest::kMetaQuery), 0u) << c.cert_dir;
    auto out = datatest::Json(r.out);
    const jsonv::Value* data = out.get("data");
    const jsonv::Value* error = data ? data->get("error") : nullptr;
    ASSERT_TRUE(error && error->is_string()) << r.out;
    EXPECT_NE(error->as_string().find("Network timeout or connection failed: "), std::string::npos) << r.out;
    EXPECT_NE(error->as_string().find("SSL certificate problem"), std::string::npos) << r.out;
  }
}

}  // namespace
