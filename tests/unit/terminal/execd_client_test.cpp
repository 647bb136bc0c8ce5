// The exec-daemon client against the fake daemon: what each request looks
// like on the wire and how each kind of answer ends.
#include <gtest/gtest.h>

#include <string>

#include "jsonv/json.h"
#include "support/fake_execd.h"
#include "terminal/execd.h"
#include "terminal/ndjson_fold.h"

namespace {

using fake::Answer;
using fake::FakeExecd;
using std::chrono::seconds;

// The address gets trailing slashes and both values get blanks, so every test using this client
// also relies on the trimming; otherwise paths such as "/session" would not match.
std::unique_ptr<terminal::ExecdClient> ClientOf(const FakeExecd& fx) {
  return terminal::NewExecdClient(" " + fx.BaseURL() + "// ", std::string(" ") + fake::kExecdToken + " ");
}

// A JSON body as the daemon reads it ("<", ">" and "&" may come escaped).
std::string Decoded(const std::string& body) {
  // Text that doesn't parse comes back marked, so the comparison fails and shows the body.
  auto v = jsonv::Parse(body);
  return v ? jsonv::Write(*v, {.escape_html = false}) : "<not JSON: " + body + ">";
}

// One stdout event, used both for the prepare step and for commands; its text comes out as
// "done\n", with a line end added.
const Answer kDone = FakeExecd::Events({R"({"type":"stdout","text":"done"})"});

// A numeric id becomes text, so 12 leads to "/session/12/run", and a blank session_id falls back
// to id. Status 202 fails even though its body names a session. A null body reads as an object
// without an id, while an array is an error.
TEST(ExecdSession, TheIdComesFromSessionIdElseId) {
  struct Case {
    const char* answer;
    int status;
    const char* run_path;  // empty: creation fails with `error`
    const char* error;
  } cases[] = {
      {R"({"id":12})", 200, "/session/12/run", ""},
      {R"({"session_id":" ","id":"s1"})", 201, "/session/s1/run", ""},
      {R"({"session_id":"a/b c"})", 200, "/session/a/b c/run", ""},
      {R"({"other":1})", 200, "", "execd POST /session: missing session_id"},
      {"null", 200, "", "execd POST /session: missing session_id"},
      {R"({"session_id":"s1"})", 202, "", R"(execd POST /session HTTP 202: {"session_id":"s1"})"},
      {"[1]", 200, "", "execd POST /session: invalid JSON: cannot decode array into an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeExecd fx;
    fx.OnSession({Answer::Json(c.answer, c.status)});
    // The same rule answers the prepare step and the command. The result holds "done" once, so the
    // output of the prepare step is not passed on.
    if (*c.run_path != '\0') fx.platform().On("POST", c.run_path, kDone);
    // An empty folder and a zero timeout select the defaults seen in the last request: "/work" and
    // 120000 milliseconds.
    auto out = ClientOf(fx)->RunCommand("true", "", seconds(0));
    if (*c.run_path == '\0') {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().message, c.error);
      // When creation fails, neither the prepare step nor the command is sent.
      EXPECT_EQ(fx.Requests().size(), 1u);
      continue;
    }
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, "done\n");
    auto reqs = fx.Requests();
    ASSERT_EQ(reqs.size(), 3u);  // create, prepare, run
    EXPECT_EQ(reqs[0].body, R"({"cwd":"/"})");
    EXPECT_EQ(reqs[0].Header("Content-Type"), "application/json");
    // This command contains ">" and "&", which may be escaped on the wire, so it is compared after
    // decoding. Its timeout is its own and not the caller's.
    EXPECT_EQ(Decoded(reqs[1].body), R"({"command":"source ~/.bashrc >/dev/null 2>&1 || true","cwd":"/work","timeout":30000})");
    EXPECT_EQ(reqs[2].body, R"({"command":"true","cwd":"/work","timeout":120000})");
  }
}

TEST(ExecdSession, LaterRunsReuseTheSession) {
  FakeExecd fx;
  fx.OnSession({FakeExecd::Created("s1")});
  fx.OnRun("s1", {kDone});
  auto c = ClientOf(fx);
  ASSERT_TRUE(c->RunCommand("a", "/w", seconds(45)));
  ASSERT_TRUE(c->RunCommand("b", "/w", seconds(45)));
  auto reqs = fx.Requests();
  // Create, prepare and two runs make four; a second session or prepare step would add more.
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[3].body, R"({"command":"b","cwd":"/w","timeout":45000})");
}

TEST(ExecdRun, ALineOverTheLimitEndsTheRunWithWhatCameBefore) {
  FakeExecd fx;
  fx.OnSession({FakeExecd::Created("s1")});
  // The text alone is as long as the limit, so the JSON around it pushes the line over.
  const std::string huge = std::string(R"({"type":"stdout","text":")") + std::string(terminal::kMaxNDJSONLineBytes, 'x') + "\"}";
  // Answers are used in order: the prepare step takes kDone and the command gets the long stream.
  fx.OnRun("s1", {kDone, FakeExecd::Events({R"({"type":"stdout","text":"first"})", huge, R"({"type":"stdout","text":"after"})"})});
  auto out = ClientOf(fx)->RunCommand("cat big", "/w", seconds(5));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message, "execd run stream: line longer than 4 MiB");
  // The error carries the output read so far. "after" is missing because reading stops at the long
  // line.
  EXPECT_EQ(out.error().output, "first\n");
}

TEST(ExecdRun, OtherStatusesFailWithTheirBody) {
  FakeExecd fx;
  fx.OnSession({FakeExecd::Created("s1")});
  // The body has 500 bytes, and the message keeps the first 400.
  fx.OnRun("s1", {kDone, Answer::Text(std::string(500, 'e'), 503, "text/plain")});
  auto out = ClientOf(fx)->RunCommand("x", "/w", seconds(5));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message, "execd run HTTP 503: " + std::string(400, 'e'));
  // One of the two requests is the prepare step, so the command went out once. A repeat could run
  // it twice.
  EXPECT_EQ(fx.RequestsTo("POST", "/session/s1/run").size(), 2u);  // not sent again
}

// Creating the client doesn't report a bad address; each operation does, with the same text. The
// trailing slash is already gone from the address in the message.
TEST(ExecdURL, AnAddressThatIsNeitherHttpsNorThisMachineGetsNoRequest) {
  auto c = terminal::NewExecdClient("http://exec.example.com/", "t");
  const std::string want = "execd url must use https: http://exec.example.com";
  auto run = c->RunCommand("ls", "", seconds(1));
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().message, want);
  EXPECT_EQ(c->DownloadFile("/a").error(), want);
  EXPECT_EQ(c->UploadFile("/a", "x").error(), want);
  EXPECT_EQ(c->MkdirParents("/a/b").error(), want);
  EXPECT_EQ(c->PartialEdit("/a", "x", "y", false).error(), want);
  // A blank address is trimmed to nothing and gets its own message instead of the https one.
  EXPECT_EQ(terminal::NewExecdClient(" ", "t")->RunCommand("ls", "", seconds(1)).error().message,
            "execd url/token empty");
}

// The limit is inclusive: a file of exactly that size is returned, and one byte more is an error.
// A short or failed answer never yields partial bytes.
TEST(ExecdDownload, OnlyAWholeFileWithinTheLimitIsReturned) {
  struct Case {
    Answer answer;
    std::string error;  // empty: the bytes come back
  } cases[] = {
      {Answer::Generated(terminal::kMaxExecdDownloadBytes), ""},
      {Answer::Generated(terminal::kMaxExecdDownloadBytes + 1), "execd download: file larger than 32 MiB"},
      {Answer::Generated(1000, 600), "execd download: "},  // cut short: a prefix of the error
      {Answer::Text("gone", 404, "text/plain"), "file not found: /work/a b&c.txt"},
      {Answer::Text(std::string(1000, 'z'), 500, "text/plain"), "execd download HTTP 500: " + std::string(300, 'z')},
  };
  for (const auto& c : cases) {
    FakeExecd fx;
    fx.OnDownload("/work/a b&c.txt", {c.answer});
    auto got = ClientOf(fx)->DownloadFile("/work/a b&c.txt");
    // Failures, the 500 included, are not tried again.
    ASSERT_EQ(fx.Requests().size(), 1u);
    // The path travels as a query value: "/" becomes %2F, a space becomes + and "&" becomes %26. A
    // bare "&" would end the value early.
    EXPECT_EQ(fx.Requests()[0].target, "/files/download?path=%2Fwork%2Fa+b%26c.txt");
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error();
      // The pattern has the length received, so this checks content only; the next line checks
      // that nothing is missing.
      EXPECT_EQ(*got, fake::PatternText(0, got->size()));
      EXPECT_EQ(got->size(), static_cast<size_t>(c.answer.generated_bytes));
    } else {
      ASSERT_FALSE(got);
      EXPECT_TRUE(got.error().starts_with(c.error)) << got.error();
    }
  }
}

TEST(ExecdFiles, UploadAndFolderRequests) {
  FakeExecd fx;
  // Success for an upload is narrower than the 2xx range: 201 passes and 204 is an error, whose
  // message ends after the colon because the body is empty.
  fx.OnUpload({Answer::Json("{}", 201), Answer::Text("", 204, "text/plain")});
  fx.OnMkdir({Answer::Json("{}"), Answer::Text(std::string(500, 'm'), 409, "text/plain")});
  auto c = ClientOf(fx);
  // The explicit length keeps the NUL byte, which shows that binary content is sent whole.
  ASSERT_TRUE(c->UploadFile("/work/x.bin", std::string("a\0b", 3)));
  EXPECT_EQ(c->UploadFile("/work/x.bin", "").error(), "execd upload HTTP 204: ");
  // These name no folder to create, so they succeed without a request; the count of two further
  // down confirms it.
  for (const char* nothing : {"", "  ", ".", "/", " / "}) EXPECT_TRUE(c->MkdirParents(nothing)) << nothing;
  ASSERT_TRUE(c->MkdirParents(" /work/a/b "));
  EXPECT_EQ(c->MkdirParents("/work/c").error(), "execd mkdir HTTP 409: " + std::string(400, 'm'));

  auto uploads = fx.RequestsTo("POST", "/files/upload");
  ASSERT_EQ(uploads.size(), 2u);
  // Only the start is compared, as the boundary that follows is not fixed by this test.
  EXPECT_TRUE(uploads[0].Header("Content-Type").starts_with("multipart/form-data; boundary="));
  ASSERT_EQ(uploads[0].parts.size(), 2u);
  EXPECT_EQ(uploads[0].parts[0].name, "metadata");
  EXPECT_EQ(uploads[0].parts[0].filename, "metadata.json");
  EXPECT_EQ(uploads[0].parts[0].content_type, "application/json");
  // The mode is the decimal number 644, whose digits read as the octal permissions. Passing 0644
  // from C++ would send 420.
  EXPECT_EQ(uploads[0].parts[0].data, R"({"mode":644,"path":"/work/x.bin"})");
  EXPECT_EQ(uploads[0].parts[1].name, "file");
  EXPECT_EQ(uploads[0].parts[1].filename, "file.bin");
  EXPECT_EQ(uploads[0].parts[1].content_type, "application/octet-stream");
  EXPECT_EQ(uploads[0].parts[1].data, std::string("a\0b", 3));
  auto dirs = fx.RequestsTo("POST", "/directories");
  ASSERT_EQ(dirs.size(), 2u);
  // One request names the deepest folder, with its blanks trimmed; the parents are not requested
  // separately.
  EXPECT_EQ(dirs[0].body, R"({"/work/a/b":{"mode":755}})");
}

}  // namespace
