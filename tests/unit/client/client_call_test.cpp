// Retries, headers, the debug trace and token rotation of the platform client.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "client_fixture.h"
#include "jsonv/json.h"
#include "support/scoped_env.h"

namespace client {
namespace {

using fake::Answer;
using std::chrono::milliseconds;
using testing::ClientRig;

// The expected error is the last answer's code once the retries are used up. Three requests and
// two waits mean one first attempt plus two retries, with 1000 ms before the second attempt and
// 2000 ms before the third. No wait follows the last failure.
TEST(ClientRetry, NetworkClassCodeIsRetriedTwiceForIdempotentCalls) {
  fake::FakePlatform fp;
  fp.On("GET", "/x", Answer::Code(10609, "slow"));
  ClientRig rig(fp.BaseURL());
  auto r = rig.client->Do({}, "GET", "/x", {WithIdempotent(true)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().CliCode(), 10609);
  EXPECT_EQ(fp.Count("GET", "/x"), 3u);
  EXPECT_EQ(rig.waits, (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000)}));

  // The count expected below is 1 and not 4, so the platform has to forget the earlier requests.
  // The waits live in the rig, which is kept, and need their own clear.
  fp.Reset();
  fp.On("GET", "/x", Answer::Code(10609, "slow"));
  rig.waits.clear();
  // Without WithIdempotent the same GET is sent once: the option decides about retries, not the
  // HTTP method.
  r = rig.client->Do({}, "GET", "/x");
  ASSERT_FALSE(r);
  EXPECT_EQ(fp.Count("GET", "/x"), 1u);
  EXPECT_TRUE(rig.waits.empty());
}

TEST(ClientRetry, SucceedsWhenALaterAttemptAnswers) {
  fake::FakePlatform fp;
  // The answers are given out in order, so the first attempt sees 60005 and the second a success.
  // One wait lies between them, and the call as a whole succeeds with no trace of the first
  // failure in its result.
  fp.OnSequence("GET", "/x", {Answer::Code(60005), Answer::Json(R"({"code":0,"data":1})")});
  ClientRig rig(fp.BaseURL());
  auto r = rig.client->Do({}, "GET", "/x", {WithIdempotent(true)});
  ASSERT_TRUE(r) << r.error().Error();
  EXPECT_EQ(fp.Count("GET", "/x"), 2u);
  EXPECT_EQ(rig.waits.size(), 1u);
}

TEST(ClientRetry, OtherFailuresAreNotRetried) {
  fake::FakePlatform fp;
  // An HTTP 503 with an empty body is still an answer from the server. It maps to exit code 7 and
  // is sent once, even though the call allows retries.
  fp.On("GET", "/x", Answer::Json("", 503));
  ClientRig rig(fp.BaseURL());
  auto r = rig.client->Do({}, "GET", "/x", {WithIdempotent(true)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().ExitCode(), 7);
  EXPECT_EQ(fp.Count("GET", "/x"), 1u);
}

TEST(ClientRetry, NoAnswerIsANetworkErrorAndIsRetried) {
  fake::FakePlatform fp(fake::Options::Raw());
  Answer close;
  // The connection closes with no answer at all, so there is no platform code to report. The
  // client falls back to 99999 with exit code 8 and marks the entry as retryable.
  close.misbehave = fake::Misbehave::CloseBeforeAnswer;
  fp.On("POST", "/x", close);
  ClientRig rig(fp.BaseURL());
  // A POST is repeated here because the caller declared it idempotent. The body therefore has to
  // be available again for each of the three attempts.
  auto r = rig.client->Do({}, "POST", "/x", {WithBody(jsonv::Value(1)), WithIdempotent(true)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().CliCode(), 99999);
  EXPECT_EQ(r.error().ExitCode(), 8);
  EXPECT_EQ(r.error().entry.type, "network_timeout");
  EXPECT_TRUE(r.error().entry.retryable);
  EXPECT_FALSE(r.error().data.get("error")->as_string().empty());
  EXPECT_EQ(fp.Count("POST", "/x"), 3u);
  // One request line and one outcome line per attempt.
  std::string trace = rig.debug.str();
  // Three attempts with two lines each make 6, so the waits between attempts must not add trace
  // lines of their own.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 6);
  EXPECT_NE(trace.find("[debug] network error: "), std::string::npos);
}

TEST(ClientRetry, CancelledWaitEndsWithSystemError) {
  fake::FakePlatform fp;
  fp.On("GET", "/x", Answer::Code(10609));
  ClientRig rig(fp.BaseURL());
  Settings s;
  s.base_url = fp.BaseURL();
  std::stop_source stop;
  // The rig's sleeper returns at once and ignores the stop token, so cancelling a wait needs a
  // client built without it. The null token source shows that a client can work without tokens.
  Client c(s, nullptr);  // default sleeper: really waits, until stopped
  // Stop during the 1 s wait before the second attempt: once the first
  // request has been answered, not at a fixed time (a loaded machine may
  // still be sending it).
  std::thread stopper([&] {
    while (fp.Count("GET", "/x") < 1) std::this_thread::sleep_for(milliseconds(5));
    // The count shows just that the server has seen the request. The extra 300 ms lets the client
    // read the answer and enter its wait, and still falls well inside that 1 s.
    std::this_thread::sleep_for(milliseconds(300));
    stop.request_stop();
  });
  Context ctx;
  ctx.stop = stop.get_token();
  auto r = c.Do(ctx, "GET", "/x", {WithIdempotent(true)});
  // Join before the first ASSERT: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the whole process.
  stopper.join();
  ASSERT_FALSE(r);
  // The cancellation replaces the 10609 that led to the wait. It counts as a system error with
  // exit code 7, unlike the exit code 8 of a network failure, and no second request goes out.
  EXPECT_EQ(r.error().CliCode(), 99999);
  EXPECT_EQ(r.error().ExitCode(), 7);
  EXPECT_EQ(jsonv::Write(r.error().data), R"({"error":"context canceled"})");
  EXPECT_EQ(fp.Count("GET", "/x"), 1u);
}

TEST(ClientHeaders, DefaultAndDomainHeaders) {
  // Raw mode: it logs a header with an empty value, which httplib drops.
  fake::FakePlatform fp(fake::Options::Raw());
  // The empty method makes this one rule answer the GET, POST and PUT calls below.
  fp.On("", "/x", Answer::Json(R"({"code":0})"));
  // Both trailing slashes must go before the path is added, or the logged path would not be
  // exactly "/x".
  ClientRig rig(fp.BaseURL() + "//");
  ASSERT_TRUE(rig.client->Do({}, "GET", "/x"));
  ASSERT_TRUE(rig.client->Do({}, "POST", "/x", {WithDomain(), WithBody(jsonv::Value("b"))}));
  // Values given for one call win over the session's: p2 replaces proj-1 and z2 replaces cn-a.
  ASSERT_TRUE(rig.client->Do({}, "PUT", "/x", {WithDomain(), WithDomainProject("p2"), WithDomainZone("z2")}));
  // A zone without WithDomain has no effect, as the checks on the fourth request show.
  ASSERT_TRUE(rig.client->Do({}, "GET", "/x", {WithDomainZone("z3")}));
  // The rig hands out its session through a callback, so this change reaches the client that
  // already exists. Calling OnRotated directly empties the token in the same way, without a
  // request.
  rig.session = {"", "en", "", ""};
  rig.tokens->OnRotated("", "");
  ASSERT_TRUE(rig.client->Do({}, "GET", "/x", {WithDomain()}));
  auto log = fp.Requests();
  ASSERT_EQ(log.size(), 5u);

  EXPECT_EQ(log[0].path, "/x");
  EXPECT_EQ(log[0].Header("X-Client-App"), "vorn-cli");
  EXPECT_EQ(log[0].Header("X-Access-Token"), "tok-1");
  // Domain headers need WithDomain, and a request without a body carries no Content-Type.
  EXPECT_FALSE(log[0].HasHeader("X-Domain-Type"));
  EXPECT_FALSE(log[0].HasHeader("Content-Type"));

  // The project travels under two header names, and both must hold the same value.
  EXPECT_EQ(log[1].Header("X-Domain-Code"), "proj-1");
  EXPECT_EQ(log[1].Header("projectId"), "proj-1");
  EXPECT_EQ(log[1].Header("X-Domain-Type"), "21");
  EXPECT_EQ(log[1].Header("X-Zone"), "cn-a");
  EXPECT_EQ(log[1].Header("Content-Type"), "application/json");
  // The body is the JSON text of a string, so its quotes are part of the four-character sequence b
  // with escapes in this literal.
  EXPECT_EQ(log[1].body, "\"b\"");

  EXPECT_EQ(log[2].Header("X-Domain-Code"), "p2");
  EXPECT_EQ(log[2].Header("projectId"), "p2");
  EXPECT_EQ(log[2].Header("X-Zone"), "z2");

  EXPECT_FALSE(log[3].HasHeader("X-Zone"));
  EXPECT_FALSE(log[3].HasHeader("X-Domain-Type"));

  EXPECT_TRUE(log[4].HasHeader("X-Client-App"));
  // Empty session values are not all treated alike: the app header is still sent with an empty
  // value, while the token, project and zone headers are left out. The domain type does not come
  // from the session and stays 21.
  EXPECT_EQ(log[4].Header("X-Client-App"), "");
  EXPECT_FALSE(log[4].HasHeader("X-Access-Token"));
  EXPECT_FALSE(log[4].HasHeader("X-Domain-Code"));
  EXPECT_FALSE(log[4].HasHeader("projectId"));
  EXPECT_FALSE(log[4].HasHeader("X-Zone"));
  EXPECT_EQ(log[4].Header("X-Domain-Type"), "21");
}

TEST(ClientHeaders, RawBodyAndQuery) {
  fake::FakePlatform fp;
  fp.On("POST", "/up", Answer::Json(R"({"code":0})"));
  ClientRig rig(fp.BaseURL());
  // Both kinds of body are given and the raw one is sent, with its own content type. The query is
  // passed with b first but goes out sorted by name, with the slash as %2F and the space as a plus
  // sign.
  ASSERT_TRUE(rig.client->Do({}, "POST", "/up",
                             {WithBody(jsonv::Value(1)), WithRawBody("text/plain", "raw bytes"),
                              WithQuery({{"b", {"x y"}}, {"a", {"1/2"}}})}));
  std::string text = "streamed in pieces";
  size_t pos = 0;
  BodyReader reader = [&](char* buf, size_t cap) -> tl::expected<size_t, std::string> {
    // At most 4 bytes are handed over per call, so the 18 characters need several reads: with
    // enough room 4, 4, 4, 4 and 2. After that n is 0, the reader's sign that nothing is left.
    size_t n = std::min<size_t>({cap, 4, text.size() - pos});
    std::copy_n(text.data() + pos, n, buf);
    pos += n;
    return n;
  };
  // The reader captures text and pos by reference, so both must live until Do returns.
  ASSERT_TRUE(rig.client->Do({}, "POST", "/up", {WithRawBody("", reader)}));
  auto log = fp.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].raw_query, "a=1%2F2&b=x+y");
  EXPECT_EQ(log[0].body, "raw bytes");
  EXPECT_EQ(log[0].Header("Content-Type"), "text/plain");
  EXPECT_EQ(log[1].body, text);
  // A reader does not tell its length in advance, so the body goes out chunked. The empty content
  // type given above means that the header is left out, not sent empty.
  EXPECT_EQ(log[1].Header("Transfer-Encoding"), "chunked");
  EXPECT_FALSE(log[1].HasHeader("Content-Type"));
}

TEST(ClientDebug, RequestAndResponseLines) {
  fake::FakePlatform fp;
  fp.On("GET", "/x", Answer::Code(0, "fine"));
  ClientRig rig(fp.BaseURL());
  ASSERT_TRUE(rig.client->Do({}, "GET", "/x", {WithQuery({{"token", {"abc"}}, {"name", {"n"}}})}));
  std::string trace = rig.debug.str();
  // The masked value is four asterisks, percent-encoded like any other query value. The three
  // characters of abc become four, so the mask does not follow the length of the value. The names
  // are sorted here too.
  std::string want_req = "[debug] request GET " + fp.BaseURL() + "/x?name=n&token=%2A%2A%2A%2A\n";
  EXPECT_TRUE(trace.starts_with(want_req)) << trace;
  // The elapsed time differs from run to run, so its form and unit are matched, not its value. The
  // closing anchor makes this the last line of the trace.
  std::regex resp(R"(\[debug\] response http=200 code=0 msg=fine \(elapsed=[0-9.]+(ns|µs|ms|s)\)\n$)");
  EXPECT_TRUE(std::regex_search(trace, resp)) << trace;
  EXPECT_EQ(fp.Requests()[0].Header("X-Access-Token"), "tok-1");
  EXPECT_EQ(fp.Requests()[0].raw_query, "name=n&token=abc") << "only the trace is masked";
}

TEST(ClientDebug, ParseErrorLineAndNoTraceWhenOff) {
  fake::FakePlatform fp;
  // Status 200 does not save an answer that is not JSON: the call fails and the trace gets a parse
  // error line.
  fp.On("GET", "/x", Answer::Text("oops", 200));
  ClientRig rig(fp.BaseURL());
  ASSERT_FALSE(rig.client->Do({}, "GET", "/x"));
  EXPECT_NE(rig.debug.str().find("[debug] parse error: unmarshal response JSON: "), std::string::npos);

  std::ostringstream quiet;
  Settings s;
  s.base_url = fp.BaseURL();
  // The stream is set but the debug flag keeps its default, which shows that a stream alone does
  // not turn the trace on.
  s.debug_stream = &quiet;
  Client c(s, nullptr);
  ASSERT_FALSE(c.Do({}, "GET", "/x"));
  EXPECT_EQ(quiet.str(), "");
}

TEST(ClientToken, RotationFromAnswerHeader) {
  fake::FakePlatform fp;
  // An answer that repeats the token already in use must not count as a rotation, or the token
  // source would be told of a change on each call.
  fp.On("GET", "/same", Answer::Code(0).Header("X-Access-Token", "tok-1"));
  fp.On("GET", "/new", Answer::Code(0).Header("X-Access-Token", "tok-2"));
  fp.On("GET", "/exp", Answer::Json("", 401).Header("X-Access-Token", "tok-3").Header("X-Token-Expires-At", "E"));
  ClientRig rig(fp.BaseURL());
  ASSERT_TRUE(rig.client->Do({}, "GET", "/same"));
  EXPECT_TRUE(rig.tokens->rotations.empty());
  ASSERT_TRUE(rig.client->Do({}, "GET", "/new"));
  ASSERT_EQ(rig.tokens->rotations.size(), 1u);
  EXPECT_EQ(rig.tokens->rotations[0].first, "tok-2");
  // The /new answer names no expiry, so the client fills one in from the clock. The value cannot
  // be known beforehand, hence a check of its form: either Z or a numeric offset is accepted.
  std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))");
  EXPECT_TRUE(std::regex_match(rig.tokens->rotations[0].second, rfc3339)) << rig.tokens->rotations[0].second;
  // The next request sends the new token; a failed answer still rotates.
  EXPECT_FALSE(rig.client->Do({}, "GET", "/exp"));
  // Index 2 is the third request, /exp, after /same and /new.
  EXPECT_EQ(fp.Requests()[2].Header("X-Access-Token"), "tok-2");
  ASSERT_EQ(rig.tokens->rotations.size(), 2u);
  // A given expiry is passed on as it stands: the text E is no date and still arrives unchanged.
  // The token is taken over even though the 401 makes the call itself fail.
  EXPECT_EQ(rig.tokens->rotations[1], std::make_pair(std::string("tok-3"), std::string("E")));
}

TEST(ClientToken, DefaultExpiryIsTwoHoursAhead) {
  auto t = std::chrono::system_clock::from_time_t(1700000000);  // 2023-11-14T22:13:20Z
  {
    // The zone holds until the end of the block. 22:13:20 plus two hours is 00:13:20 on the next
    // day, and in UTC the offset is written as Z.
    testsupport::ScopedTimeZone utc("UTC");
    EXPECT_EQ(DefaultRotatedExpiry(t), "2023-11-15T00:13:20Z");
  }
  // The default zone of the helper is eight hours ahead, so the same instant reads 08:13:20 with
  // +08:00.
  testsupport::ScopedTimeZone tz;
  EXPECT_EQ(DefaultRotatedExpiry(t), "2023-11-15T08:13:20+08:00");
}

TEST(ClientDomain, InjectDomainHeaders) {
  // No request is sent in this test, so nothing has to listen at the address. The trailing slash
  // is dropped from the base URL.
  ClientRig rig("http://127.0.0.1:1/");
  EXPECT_EQ(rig.client->BaseURL(), "http://127.0.0.1:1");
  // The header is already present in another letter case. It has to be replaced, not joined by a
  // second entry, for the comparison with the five wanted headers to hold.
  Headers h{{"x-client-app", "old"}};
  rig.client->InjectDomainHeaders(h);
  Headers want{{"X-Domain-Code", "proj-1"}, {"X-Domain-Type", "21"}, {"X-Zone", "cn-a"},
               {"X-Client-App", "vorn-cli"}, {"X-Access-Token", "tok-1"}};
  EXPECT_EQ(h, want);
}

TEST(ClientCreate, UnusableURLIsASystemError) {
  ClientRig rig("not a url");
  // The request cannot be built, so trying again would not help. Even with retries allowed there
  // is no wait, and the exit code is 7, not the 8 of a network failure.
  auto r = rig.client->Do({}, "GET", "/x", {WithIdempotent(true)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().ExitCode(), 7);
  EXPECT_TRUE(r.error().data.get("error")->as_string().starts_with("create request: "));
  EXPECT_TRUE(rig.waits.empty());
}

}  // namespace
}  // namespace client
