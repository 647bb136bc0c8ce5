/*
 * Checks how a stream of newline-delimited JSON events becomes plain terminal output.
 * AppendNDJSONLine is tested on single lines and FormatNDJSONError on error events. The stream
 * tests feed an NDJSONFold in pieces, call Finish to fold a last line that has no newline, and
 * then read output(). Once a Feed has failed, the fold takes nothing more, and output() keeps the
 * lines folded before the failure.
 */
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "terminal/ndjson_fold.h"

namespace {

using terminal::AppendNDJSONLine;
using terminal::NDJSONFold;

// The text is trimmed at both ends and then gets exactly one newline, so "  line1\n\n  line2\n"
// keeps its inner blank line and indentation and still ends in a single "\n".
TEST(AppendNDJSONLine, EachLineFoldsToTrimmedTextOnALineOfItsOwn) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {R"({"type":"stdout","text":"  a  "})", "a\n"},
      {"not json", "not json\n"},
      {R"({"type":"stderr","data":"b"})", "b\n"},
      {R"({"type":"result","text":"x"})", ""},  // an event nobody prints
      {"null", ""},                             // an object without fields
      {"", ""},
      {" \t ", ""},
      {R"({"type":"output","text":"","data":" d "})", "d\n"},     // empty text: data
      {R"({"type":"text","text":"t","data":"d"})", "t\n"},        // text wins
      {R"({"type":"stdout","text":"","data":""})", ""},
      {R"({"type":"stdout","text":"  line1\n\n  line2\n"})", "line1\n\n  line2\n"},  // only the ends go
      {R"({"type":"stdout","text":42})", "42\n"},                 // any value as text
      {R"({"type":"STDOUT","text":"a"})", ""},                    // types compare exactly
      {R"({"type":1,"text":"a"})", ""},
      {R"({"text":"a"})", ""},
      {R"(["type","stdout"])", "[\"type\",\"stdout\"]\n"},        // not an object: kept as text
      {R"("stdout")", "\"stdout\"\n"},
      {"  7  ", "7\n"},
      {"true", "true\n"},
      {R"({"type":"error","error":{"ename":"Timeout","evalue":"killed"}})", "Timeout: killed\n"},
      {R"({"type":"stdout","text":"a")", "{\"type\":\"stdout\",\"text\":\"a\"\n"},  // broken JSON is text
  };
  for (const auto& c : cases) {
    // Starting from text that is already there shows that a line is appended, and that a line
    // folding to nothing leaves the earlier output alone.
    std::string out = "before\n";
    AppendNDJSONLine(out, c.line);
    EXPECT_EQ(out, std::string("before\n") + c.want) << c.line;
  }
}

// A field is trimmed before it is judged empty, so a text of " " gives way to the message "m". The
// name and value of an error object are joined with ": " only when both are left after trimming;
// otherwise the one that remains stands alone.
TEST(FormatNDJSONError, TextMessageOrNameAndValue) {
  struct Case {
    const char* event;
    const char* want;
  } cases[] = {
      {R"({"error":{"ename":"Timeout","evalue":"killed"}})", "Timeout: killed"},
      {R"({"message":"m"})", "m"},
      {R"({"text":" t ","message":"m"})", "t"},
      {R"({"text":" ","message":"m"})", "m"},
      {R"({"error":{"ename":" E "}})", "E"},
      {R"({"error":{"evalue":"v"}})", "v"},
      {R"({"error":{"ename":"","evalue":" "}})", ""},
      {R"({"error":"plain text"})", ""},  // only an object is read
      {R"({"type":"error"})", ""},
      {R"({"message":{"code":1}})", "map[code:1]"},
  };
  for (const auto& c : cases) {
    auto v = jsonv::Parse(c.event);
    ASSERT_TRUE(v && v->is_object()) << c.event;
    EXPECT_EQ(terminal::FormatNDJSONError(v->as_object()), c.want) << c.event;
  }
}

std::string FoldWhole(std::string_view stream) {
  NDJSONFold f;
  // EXPECT rather than ASSERT, because a fatal gtest assertion may only be used in a function that
  // returns void.
  EXPECT_TRUE(f.Feed(stream).has_value());
  f.Finish();
  return f.output();
}

TEST(NDJSONFold, LinesAreCutWhereverThePiecesEnd) {
  const std::string stream =
      "{\"type\":\"stdout\",\"text\":\"  a  \"}\r\nnot json\n{\"type\":\"stderr\",\"data\":\"b\"}\n"
      "{\"type\":\"result\",\"text\":\"x\"}\nnull\n\nlast";
  EXPECT_EQ(FoldWhole(stream), "a\nnot json\nb\nlast\n");
  // One-byte pieces split even the "\r\n" pair and the JSON tokens. At 64 bytes the first piece
  // holds two whole lines, of 34 and 9 bytes, and the start of the third.
  for (size_t size : {1u, 2u, 7u, 64u}) {
    NDJSONFold f;
    for (size_t at = 0; at < stream.size(); at += size) ASSERT_TRUE(f.Feed(stream.substr(at, size)));
    f.Finish();
    EXPECT_EQ(f.output(), "a\nnot json\nb\nlast\n") << "pieces of " << size;
  }
}

TEST(NDJSONFold, ALineLongerThanTheLimitEndsTheStreamKeepingWhatCameBefore) {
  const std::string fits(terminal::kMaxNDJSONLineBytes - 1, 'x');
  EXPECT_EQ(FoldWhole("a\n" + fits + "\n").size(), 2 + fits.size() + 1);

  NDJSONFold f;
  ASSERT_TRUE(f.Feed("a\n"));
  // The limit counts a line across calls: these bytes wait without a newline, and the next 20
  // bring the line to 10 over the limit. That Feed fails as a whole, so the "b" after the newline
  // is not folded, and Finish does not add the waiting part either.
  ASSERT_TRUE(f.Feed(std::string(terminal::kMaxNDJSONLineBytes - 10, 'y')));
  auto too_long = f.Feed(std::string(20, 'y') + "\nb\n");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "line longer than 4 MiB");
  EXPECT_FALSE(f.Feed("c\n"));
  f.Finish();
  EXPECT_EQ(f.output(), "a\n");
}

}  // namespace

// Output past 64 MiB ends the stream; the output keeps the lines that fit
// whole, and is never longer than the cap.
TEST(NDJSONFold, OutputPastTheCapEndsTheStreamKeepingTheLinesThatFit) {
  const size_t line = (size_t{1} << 20) - 1;  // with its "\n": 1 MiB
  const std::string mib(line, 'x');
  struct Case {
    const char* name;
    std::string last;  // fed after 63 MiB
    bool newline;      // the last line ends with "\n" (else Finish folds it)
    bool fits;
  } cases[] = {
      {"to the byte", std::string(line, 'y'), true, true},
      {"to the byte, unterminated", std::string(line, 'y'), false, true},
      {"one byte more", std::string(line + 1, 'y'), true, false},
      {"one byte more, unterminated", std::string(line + 1, 'y'), false, false},
  };
  // Filled once to 63 MiB and copied for each case, so a case starts one line short of the cap
  // whatever the case before it did.
  NDJSONFold base;
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(base.Feed(mib + "\n"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NDJSONFold f = base;
    auto fed = f.Feed(c.last + (c.newline ? "\n" : ""));
    auto finished = f.Finish();
    const bool ok = fed.has_value() && finished.has_value();
    EXPECT_EQ(ok, c.fits);
    // A line with its newline is folded, and refused, in Feed; one without is refused only in
    // Finish, where the added newline counts too. The error is taken from whichever call failed
    // first.
    if (!ok) {
      EXPECT_EQ(fed ? finished.error() : fed.error(), "output larger than 64 MiB");
    }
    // Capacity is checked as well as size, since a growing string may reserve more memory than it
    // uses.
    EXPECT_LE(f.output().capacity(), terminal::kMaxRunOutputBytes);
    EXPECT_EQ(f.output().size(), (c.fits ? 64 : 63) * (line + 1));
    EXPECT_EQ(f.output().back(), '\n');
  }
  NDJSONFold full = base;
  ASSERT_TRUE(full.Feed(mib + "\n"));
  EXPECT_FALSE(full.Feed("{\"type\":\"stdout\",\"text\":\"z\"}\n"));
  EXPECT_FALSE(full.Feed("a\n")) << "nothing more is taken";
  EXPECT_EQ(full.output().size(), terminal::kMaxRunOutputBytes);
}
