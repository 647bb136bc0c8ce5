// The platform client against servers that misbehave on purpose: huge,
// deeply nested, badly encoded, broken-off, crawling and header-flooding
// answers. Each must end in a clear error with the right exit code, within the
// call's time limit, without unbounded memory.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <memory>
#include <string>

#include "client/client.h"
#include "support/fake_platform.h"

namespace {

using std::chrono::milliseconds;

class NoTokens : public client::TokenSource {
 public:
  std::string AccessToken() override { return ""; }
  void OnRotated(const std::string&, const std::string&) override {}
};

client::Client MakeClient(const std::string& base_url) {
  client::Settings s;
  s.base_url = base_url;
  s.sleeper = [](milliseconds, std::stop_token) { return true; };  // retries without waiting
  return client::Client(std::move(s), std::make_shared<NoTokens>());
}

// Peak resident memory of this process so far, in MiB.
long PeakMiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return static_cast<long>(pmc.PeakWorkingSetSize / (1024 * 1024));
#else
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024;
#endif
}

std::string ErrorText(const codes::CliError& e) {
  const jsonv::Value* v = e.data.get("error");
  return v != nullptr && v->is_string() ? v->as_string() : "";
}

struct Case {
  const char* name;
  fake::Answer answer;
  milliseconds timeout;
  int exit_code;             // 0: success expected
  const char* error_prefix;  // the error text starts with this
};

fake::Answer WithMisbehave(fake::Answer a, fake::Misbehave m, milliseconds interval = milliseconds(100)) {
  a.misbehave = m;
  a.byte_interval = interval;
  return a;
}

fake::Answer HeaderFlood(size_t n) {
  fake::Answer a = fake::Answer::Json(R"({"code":0})");
  for (size_t i = 0; i < n; ++i) a.Header("X-Flood-" + std::to_string(i), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  return a;
}

std::string BigListAnswer(size_t bytes) {
  std::string body = R"({"code":0,"data":{"items":[)";
  const std::string item = R"({"id":"0123456789abcdef","name":"sample-file.fastq.gz","size":123456789},)";
  while (body.size() + item.size() < bytes) body += item;
  body.back() = ']';
  body += "}}";
  return body;
}

TEST(HostileServer, EachAnswerEndsInAClearError) {
  const std::string nested = std::string(100000, '[') + std::string(100000, ']');
  const std::string nested_obj = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "{\"a\":";
    s += "1" + std::string(100000, '}');
    return s;
  }();
  const Case cases[] = {
      {"deeply nested arrays", fake::Answer::Json(nested), milliseconds(20000), 7,
       "parse response: unmarshal response JSON: "},
      {"deeply nested objects", fake::Answer::Json(nested_obj), milliseconds(20000), 7,
       "parse response: unmarshal response JSON: "},
      // Ill-formed UTF-8 in a text reads as U+FFFD; outside texts it is refused.
      {"invalid UTF-8 in a text", fake::Answer::Json("{\"code\":0,\"msg\":\"\xff\xfe\xc3\x28\"}"),
       milliseconds(20000), 0, ""},
      {"invalid UTF-8 outside texts", fake::Answer::Json("{\"code\":0,\xff:1}"), milliseconds(20000), 7,
       "parse response: unmarshal response JSON: "},
      {"body stops half-way", WithMisbehave(fake::Answer::Json(R"({"code":0,"data":"0123456789"})"),
                                            fake::Misbehave::TruncatedBody),
       milliseconds(20000), 7, "parse response: read response body: "},
      // The time limit covers the whole answer, the body included: each
      // answer keeps coming, a byte at a time, for a second or more.
      {"a crawling body",
       WithMisbehave(fake::Answer::Json(R"({"code":0})"), fake::Misbehave::SlowBody, milliseconds(100)),
       milliseconds(300), 8, "Get \""},
      {"a crawling answer from the first byte",
       WithMisbehave(fake::Answer::Json(R"({"code":0})"), fake::Misbehave::SlowAnswer, milliseconds(100)),
       milliseconds(300), 8, "Get \""},
      {"a thousand headers", HeaderFlood(1000), milliseconds(20000), 0, ""},
      {"a million headers", HeaderFlood(1000000), milliseconds(20000), 8, "Get \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform fp(fake::Options::Raw());
    fp.On("GET", "/api/x", c.answer);
    client::Client cl = MakeClient(fp.BaseURL());
    const auto start = std::chrono::steady_clock::now();
    auto r = cl.Do(client::WithModule({}, "data"), "GET", "/api/x", {client::WithTimeout(c.timeout)});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, c.timeout + milliseconds(2000));
    if (c.exit_code == 0) {
      EXPECT_TRUE(r) << ErrorText(r.error());
      continue;
    }
    ASSERT_FALSE(r) << "status " << r->Status << " after " << std::chrono::duration_cast<milliseconds>(took).count()
                    << " ms: " << r->RawBody.substr(0, 200);
    EXPECT_EQ(r.error().ExitCode(), c.exit_code) << ErrorText(r.error());
    EXPECT_TRUE(ErrorText(r.error()).starts_with(c.error_prefix)) << ErrorText(r.error()).substr(0, 300);
    EXPECT_LT(ErrorText(r.error()).size(), 2u << 20) << "the error text stays readable";
  }
}

TEST(HostileServer, FiftyMegabyteAnswerIsReadWithBoundedMemory) {
  fake::FakePlatform fp;
  const std::string body = BigListAnswer(50u << 20);
  fp.On("GET", "/api/big", fake::Answer::Json(body));
  const long before = PeakMiB();
  {
    client::Client cl = MakeClient(fp.BaseURL());
    auto r = cl.Do(client::WithModule({}, "data"), "GET", "/api/big", {client::WithTimeout(milliseconds(60000))});
    ASSERT_TRUE(r) << ErrorText(r.error());
    ASSERT_TRUE(r->Data.has_value());
    EXPECT_GT(r->Data->get("items")->as_array().size(), 500000u);
  }
  // The body, its decoded form and the fake server's copy; not a multiple of it.
  EXPECT_LT(PeakMiB() - before, 1024) << "peak grew from " << before << " MiB to " << PeakMiB() << " MiB";
}

TEST(HostileServer, FiftyMegabytesOfGarbageGiveAShortError) {
  fake::FakePlatform fp;
  fp.On("GET", "/api/big", fake::Answer::Text(std::string(50u << 20, 'x'), 200));
  client::Client cl = MakeClient(fp.BaseURL());
  auto r = cl.Do(client::WithModule({}, "data"), "GET", "/api/big", {client::WithTimeout(milliseconds(60000))});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().ExitCode(), 7);
  EXPECT_TRUE(ErrorText(r.error()).starts_with("parse response: unmarshal response JSON: "));
}

}  // namespace
