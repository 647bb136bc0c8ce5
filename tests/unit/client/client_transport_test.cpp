// Redirects, broken answers, the answer cap and TLS verification.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client_fixture.h"
#include "support/temp_dir.h"
#include "support/test_certs.h"

namespace client {
namespace {

using fake::Answer;
using std::chrono::milliseconds;
using testing::ClientRig;

// A redirect answer with an empty body; the location may be a path or a full URL.
Answer Redirect(int status, const std::string& location) { return Answer::Json("", status).Header("Location", location); }

TEST(ClientRedirect, FollowedWithinTheOrigin) {
  fake::FakePlatform fp;
  // A 302 turns the POST into a GET without changing the call's outcome, while the 307 below must
  // repeat the PUT with its body. One location is a bare path and the other a full URL of the same
  // origin, so both forms are covered.
  fp.On("POST", "/old", Redirect(302, "/new"));
  fp.On("GET", "/new", Answer::Code(0).Header("X-Access-Token", "tok-2"));
  fp.On("PUT", "/keep", Redirect(307, fp.BaseURL() + "/kept"));
  fp.On("PUT", "/kept", Answer::Code(0));
  ClientRig rig(fp.BaseURL());
  ASSERT_TRUE(rig.client->Do({}, "POST", "/old", {WithBody(jsonv::Value(1))}));
  ASSERT_TRUE(rig.client->Do({}, "PUT", "/keep", {WithBody(jsonv::Value("b"))}));
  auto log = fp.Requests();
  // Two calls with two hops each: entries 1 and 3 are the requests sent after the redirects.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].method, "GET");
  // The access token goes along to the new path, since the origin is the same.
  EXPECT_EQ(log[1].Header("X-Access-Token"), "tok-1");
  EXPECT_EQ(log[3].method, "PUT");
  EXPECT_EQ(log[3].body, "\"b\"");
  ASSERT_EQ(rig.tokens->rotations.size(), 1u);
}

TEST(ClientRedirect, NeverToAnotherOrigin) {
  fake::FakePlatform other;
  // Answers any method and offers a new token. If the client followed the redirect, both this
  // server's log and the rotations would show it.
  other.On("", "/steal", Answer::Code(0).Header("X-Access-Token", "evil"));
  fake::FakePlatform fp;
  fp.On("GET", "/away", Redirect(302, other.BaseURL() + "/steal"));
  // The same server and port, but under another host name. That counts as another origin, so the
  // redirect is refused although it would lead back here.
  fp.On("GET", "/host", Redirect(301, "http://localhost:" + std::to_string(fp.port()) + "/away"));
  ClientRig rig(fp.BaseURL());
  for (const char* path : {"/away", "/host"}) {
    auto r = rig.client->Do({}, "GET", path, {WithIdempotent(true)});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().ExitCode(), 7);
    // A redirect that is not followed becomes the failure itself, reported with its own status.
    EXPECT_EQ(r.error().data.get("http_status")->as_int(), std::string(path) == "/away" ? 302 : 301);
  }
  EXPECT_TRUE(other.Requests().empty());
  EXPECT_TRUE(rig.tokens->rotations.empty());
  // One request per path: the refusal is not retried even though both calls allow it.
  EXPECT_EQ(fp.Requests().size(), 2u);
}

TEST(ClientRedirect, StopsAfterTenRedirects) {
  fake::FakePlatform fp;
  fp.On("GET", "/loop", Redirect(302, "/loop"));
  ClientRig rig(fp.BaseURL());
  // Left without WithIdempotent, so the count below belongs to a single attempt.
  auto r = rig.client->Do({}, "GET", "/loop");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().ExitCode(), 8);
  EXPECT_NE(r.error().data.get("error")->as_string().find("stopped after 10 redirects"), std::string::npos);
  // The first request and nine followed redirects make 10; the tenth redirect answer ends the
  // chain.
  EXPECT_EQ(fp.Count("GET", "/loop"), 10u);
}

TEST(ClientBrokenAnswer, BodyStoppingHalfWayIsAReadFailure) {
  fake::FakePlatform fp(fake::Options::Raw());
  Answer a = Answer::Json(R"({"code":0,"data":"0123456789"})");
  // The headers arrive but the body stops early. This is a failure to read the answer, with exit
  // code 7, and unlike a time-out it is not retried.
  a.misbehave = fake::Misbehave::TruncatedBody;
  fp.On("GET", "/x", a);
  ClientRig rig(fp.BaseURL());
  auto r = rig.client->Do({}, "GET", "/x", {WithIdempotent(true)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().ExitCode(), 7);
  EXPECT_TRUE(r.error().data.get("error")->as_string().starts_with("parse response: read response body: "));
  EXPECT_EQ(fp.Count("GET", "/x"), 1u);
}

TEST(ClientBrokenAnswer, AttemptLimitCoversReadingTheBody) {
  // Running out of time is a network time-out wherever it happens, so an
  // idempotent call is tried three times and any other call once.
  for (const bool idempotent : {false, true}) {
    SCOPED_TRACE(idempotent ? "idempotent" : "not idempotent");
    fake::FakePlatform fp(fake::Options::Raw());
    // The body has 42 bytes. Sent 100 ms apart they take about 4 s, far beyond the limit of 300
    // ms, so the time runs out while the body is being read and not while waiting for the headers.
    Answer a = Answer::Json(R"({"code":0,"data":"a long and slow answer"})");
    a.misbehave = fake::Misbehave::SlowBody;
    a.byte_interval = milliseconds(100);
    fp.On("GET", "/x", a);
    ClientRig rig(fp.BaseURL());
    auto r = rig.client->Do({}, "GET", "/x", {WithTimeout(milliseconds(300)), client::WithIdempotent(idempotent)});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().ExitCode(), 8) << r.error().data.get("error")->as_string();
    EXPECT_EQ(fp.Count("GET", "/x"), idempotent ? 3u : 1u);
  }
}

TEST(ClientBrokenAnswer, SlowBodyWithinTheLimitIsRead) {
  fake::FakePlatform fp(fake::Options::Raw());
  Answer a = Answer::Json(R"({"code":0})");
  a.misbehave = fake::Misbehave::SlowBody;
  a.byte_interval = milliseconds(5);
  fp.On("GET", "/x", a);
  ClientRig rig(fp.BaseURL());
  // A limit of 0 must not mean that the time is already up: the body of 10 bytes, sent 5 ms apart,
  // is still read to its end.
  EXPECT_TRUE(rig.client->Do({}, "GET", "/x", {WithTimeout(milliseconds(0))}));
}

TEST(ClientBrokenAnswer, AnswerOverTheCapIsRefused) {
  fake::FakePlatform fp(fake::Options::Raw());
  // The two quotes put the body 2 bytes over the cap, while the text between them is exactly as
  // long as the cap. This checks that the whole body is counted.
  fp.On("GET", "/big", Answer::Json("\"" + std::string(kMaxAnswerBytes, 'x') + "\""));
  ClientRig rig(fp.BaseURL());
  auto r = rig.client->Do({}, "GET", "/big");
  ASSERT_FALSE(r);
  // Too large an answer is a failure of the answer, not of the network, hence 7 and not 8.
  EXPECT_EQ(r.error().ExitCode(), 7);
  EXPECT_NE(r.error().data.get("error")->as_string().find("exceeds the limit of 64 MiB"), std::string::npos);
}

TEST(ClientTLS, SelfSignedCertificateIsRefused) {
  testsupport::TempDir dir;
  std::string cert, key;
  ASSERT_TRUE(fake::MakeSelfSignedCert(dir.path().string(), cert, key));
  {
    // The certificate is signed by itself, so no authority known to the client vouches for it.
    fake::FakePlatform fp(fake::Options::Tls(cert, key));
    fp.On("GET", "/x", Answer::Code(0));
    ASSERT_TRUE(fp.BaseURL().starts_with("https://"));
    ClientRig rig(fp.BaseURL());
    auto r = rig.client->Do({}, "GET", "/x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().ExitCode(), 8);
    EXPECT_EQ(r.error().CliCode(), 99999);
    // The connection fails before any request is sent, so the access token never reaches this
    // server.
    EXPECT_TRUE(fp.Requests().empty());
  }
}

TEST(ClientProxy, ProxyVariablesAreIgnored) {
  fake::FakePlatform fp;
  fp.On("GET", "/x", Answer::Code(0));
  // Nothing is expected to listen on port 1, so a client that used the proxy would fail. Both
  // spellings are set because programs differ in which one they read.
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  ClientRig rig(fp.BaseURL());
  auto r = rig.client->Do({}, "GET", "/x");
  // The variables belong to the whole process and are removed before the result is checked, so
  // later tests do not inherit them.
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  EXPECT_TRUE(r);
}

}  // namespace
}  // namespace client
