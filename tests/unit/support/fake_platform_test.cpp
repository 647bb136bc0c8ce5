// The fake platform itself: what it holds against a test.
#include "support/fake_platform.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/multipart.h"

namespace {

using fake::Answer;
using fake::FakePlatform;

httplib::Result Get(const FakePlatform& fp, const std::string& target) {
  httplib::Client c("127.0.0.1", fp.port());
  return c.Get(target);
}

TEST(FakePlatformChecks, ProblemsNameUnmatchedRequestsAndUnusedRules) {
  fake::Options lenient;
  lenient.strict = false;
  FakePlatform fp(lenient);
  fp.On("GET", "/used", Answer::Code(0));
  fake::Rule never;
  never.method = "POST";
  never.path = "/never";
  never.query = {{"k", "v"}};
  never.answers = {Answer::Code(0)};
  fp.AddRule(never);
  ASSERT_EQ(Get(fp, "/used")->status, 200);
  auto missing = Get(fp, "/missing?a=1");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, R"({"code":404,"msg":"no rule for GET /missing"})");
  EXPECT_EQ(fp.Problems(), std::vector<std::string>{"no rule for GET /missing?a=1"});
  fp.ExpectEveryRuleUsed();
  EXPECT_EQ(fp.Problems(), (std::vector<std::string>{"no rule for GET /missing?a=1", "rule never used: POST /never?k=v"}));
  // Reset keeps both on record.
  fp.Reset();
  EXPECT_EQ(fp.Problems(), (std::vector<std::string>{"no rule for GET /missing?a=1", "rule never used: POST /never?k=v"}));
}

TEST(FakePlatformChecks, AnUnmatchedRequestFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        FakePlatform fp;
        fp.On("GET", "/known", Answer::Code(0));
        Get(fp, "/unknown");
      },
      "no rule for GET /unknown");
}

TEST(FakePlatformChecks, AnUnusedRuleFailsWhenEveryRuleMustBeUsed) {
  EXPECT_NONFATAL_FAILURE(
      {
        FakePlatform fp;
        fp.ExpectEveryRuleUsed();
        fp.On("GET", "/a", Answer::Code(0));
        fp.On("GET", "/b", Answer::Code(0));
        Get(fp, "/a");
      },
      "rule never used: GET /b");
}

TEST(FakePlatformChecks, ARuleForTheUnknownPathIsNoFailure) {
  FakePlatform fp;
  fp.ExpectEveryRuleUsed();
  fp.On("GET", "/gone", fake::NoRuleAnswer("GET", "/gone"));
  auto r = Get(fp, "/gone");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_TRUE(fp.Problems().empty());
}

// A generated body comes out whole in both servers, or breaks off where the
// answer says although its head announced every byte.
TEST(FakePlatformAnswers, GeneratedBodies) {
  for (bool raw : {false, true}) {
    FakePlatform fp(raw ? fake::Options::Raw() : fake::Options());
    fp.OnSequence("GET", "/g", {Answer::Generated(200000), Answer::Generated(200000, 70000)});
    auto whole = Get(fp, "/g");
    ASSERT_TRUE(whole) << raw;
    EXPECT_EQ(whole->get_header_value("Content-Length"), "200000") << raw;
    EXPECT_TRUE(whole->body == fake::PatternText(0, 200000)) << raw;
    auto cut = Get(fp, "/g");
    EXPECT_FALSE(cut) << raw;
  }
}

// A large answer reaches a client that reads it slowly, pausing now and then
// for less than the server's write limit (5 s) but for longer than that in
// all: the limit is one on each stall, not on the whole answer.
TEST(FakePlatformAnswers, ALargeAnswerReachesASlowReaderWhole) {
  FakePlatform fp;
  const std::string body = fake::PatternText(0, size_t{16} << 20);
  fp.On("GET", "/big", Answer::Text(body, 200, "application/octet-stream"));
  httplib::Client c("127.0.0.1", fp.port());
  c.set_decompress(false);
  c.set_read_timeout(30, 0);
  std::string got;
  size_t next_pause = 0;
  auto res = c.Get("/big", [&](const char* d, size_t n) {
    if (got.size() >= next_pause && next_pause <= (size_t{2} << 20)) {
      std::this_thread::sleep_for(std::chrono::seconds(2));  // three pauses: at 0, 1 and 2 MiB
      next_pause += size_t{1} << 20;
    }
    got.append(d, n);
    return true;
  });
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(got.size(), body.size());
  EXPECT_TRUE(got == body);
}

// Rules match the decoded path; the log keeps the target as it was sent,
// so a test can tell an escaped "/" from a real one (both servers).
TEST(FakePlatformChecks, TheLogKeepsTheRawTarget) {
  for (bool raw : {false, true}) {
    FakePlatform fp(raw ? fake::Options::Raw() : fake::Options{});
    fp.On("GET", raw ? "/t/a%2Fb" : "/t/a/b", Answer::Code(0));
    ASSERT_TRUE(Get(fp, "/t/a%2Fb?x=%20"));
    ASSERT_EQ(fp.Requests().size(), 1u);
    EXPECT_EQ(fp.Requests()[0].target, "/t/a%2Fb?x=%20") << raw;
  }
}

// A form body is logged part by part, in order, binary bytes kept.
TEST(FakePlatformLog, FormBodiesAsParts) {
  FakePlatform fp;
  fp.On("POST", "/form", Answer::Code(0));
  std::string body;
  client::MultipartWriter w(client::StringSink(body));
  ASSERT_TRUE(w.WriteField("projectId", "P1"));
  ASSERT_TRUE(w.CreateFormFile("file", "t.csv"));
  const std::string bytes("a\r\n--x\0b", 8);
  ASSERT_TRUE(w.WriteContent(bytes));
  ASSERT_TRUE(w.Close());
  httplib::Client c("127.0.0.1", fp.port());
  ASSERT_EQ(c.Post("/form", body, w.ContentType().c_str())->status, 200);
  auto logged = fp.Requests().at(0);
  EXPECT_EQ(logged.body, "");
  ASSERT_EQ(logged.parts.size(), 2u);
  EXPECT_EQ(logged.parts[0].name, "projectId");
  EXPECT_EQ(logged.parts[0].filename, "");
  EXPECT_EQ(logged.parts[0].data, "P1");
  EXPECT_EQ(logged.parts[1].name, "file");
  EXPECT_EQ(logged.parts[1].filename, "t.csv");
  EXPECT_EQ(logged.parts[1].content_type, "application/octet-stream");
  EXPECT_EQ(logged.parts[1].data, bytes);
}

}  // namespace
