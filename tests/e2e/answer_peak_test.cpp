// Answers within the client's bounds (64 MiB, 4,194,304 values) whose shape
// is costly to read: each command ends with its listing or a clear error
// under its own code within 512 MiB, in a 1 GiB address space. The peak is
// what the run held at most, so a cost that the address-space cap alone
// lets through is caught too. Skipped under the sanitizers, whose shadow
// memory alone needs more address space than the cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data_session.h"
#include "e2e/memory_budget.h"
#include "image_fixture.h"
#include "jsonv/json.h"

namespace {

using ::testing::HasSubstr;

// The most an answer may hold, less room for the envelope around a filler.
constexpr size_t kFiller = (size_t{64} << 20) - 256;

// An object of `n` distinct members, each a 0.
std::string Members(size_t n) {
  std::string s = "{";
  s.reserve(n * 14);
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ',';
    s += "\"k" + std::to_string(i) + "\":0";
  }
  return s + "}";
}

std::string Filled(const std::string& head, char c, const std::string& tail) {
  std::string s = head;
  s.reserve(head.size() + kFiller + tail.size());
  s.append(kFiller, c);
  return s + tail;
}

// The command's own failure, then the library reader's wording of the fault,
// whose place names the line and column of the answer as sent.
std::string ParseFailure(size_t line, size_t column) {
  return "File list query failed: Internal system error: parse response: unmarshal response JSON: "
         "[json.exception.parse_error.101] parse error at line " +
         std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

class AnswerPeak : public testsupport::MemoryBudget {
 protected:
  // Runs vorn against `answer` served at `method path`; the run, its peak
  // checked. The answer is made only here and dropped after the run, so
  // that this process, whose pages the run shares until it starts vorn,
  // holds no more than the fake's copy.
  testsupport::RunResult Run(const std::vector<std::string>& args, const char* method, const char* path,
                             const std::function<std::string()>& answer) {
    fp.Reset();
    fp.On(method, path, fake::Answer::Json(answer()));
    auto r = RunWithinBudget(args);
    fp.Reset();
    return r;
  }
};

// An ignored member of `data` holding one object of millions of distinct
// members, up to the value cap with the envelope's values: a list command
// reads it and lists the page, whether it has the records handed out as
// read (`data ls`) or reads the answer whole (`image ls`).
TEST_F(AnswerPeak, ObjectOfMillionsOfMembers) {
  struct Case {
    std::vector<std::string> args;
    const char* method;
    const char* path;
    const char* head;
    const char* tail;
    size_t members;
    const char* listing;
  };
  const Case cases[] = {
      {{"data", "ls", "--output", "ndjson"}, "POST", datatest::kMetaQuery,
       R"({"code":0,"data":{"total":1,"records":[{"searchName":"a.fq","dataType":0}],"x":)", "}}", 4194290,
       "a.fq"},
      {{"image", "ls", "--output", "json"}, "GET", imagetest::kList,
       R"({"code":0,"data":{"total":1,"record":[{"image_name":"img-a"}],"x":)", "}}", 4194290, "img-a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + ", " + std::to_string(c.members) + " members");
    auto r = Run(c.args, c.method, c.path, [&] { return c.head + Members(c.members) + c.tail; });
    EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
    EXPECT_THAT(r.out, HasSubstr(c.listing));
  }
}

// A number nearer to zero than the smallest double sends an answer to the
// library reader: a string of 64 MiB of bytes that are not UTF-8 (each read
// as the three bytes of U+FFFD) in the field it fills, and a page of 50,000
// records of 80 members each.
TEST_F(AnswerPeak, LibraryReader) {
  auto r = Run({"data", "ls"}, "POST", datatest::kMetaQuery, [] {
    return Filled(R"({"code":0,"data":{"total":")", '\xff', R"(","records":[]},"z":1e-400})");
  });
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_THAT(r.err, HasSubstr("File list query failed: Internal system error: unmarshal meta/query: cannot unmarshal "
                               "a non-number into field total of type int64"));

  r = Run({"data", "ls", "--output", "ndjson"}, "POST", datatest::kMetaQuery, [] {
    std::string page = R"({"code":0,"data":{"total":50000,"records":[)";
    for (int i = 0; i < 50000; ++i) {
      page += i ? R"(,{"searchName":"f.fq")" : R"({"searchName":"f.fq")";
      for (int k = 0; k < 80; ++k) page += ",\"m" + std::to_string(k) + "\":0";
      page += "}";
    }
    return page + R"(]},"z":1e-400})";
  });
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
  EXPECT_EQ(testsupport::OutputLines(r.out).size(), 50001u);  // a line a record and the end line
}

// Answers that are no JSON, their fault after or inside a token of 64 MiB:
// a clear error that names the fault's place in the answer.
TEST_F(AnswerPeak, FaultAfterOrInsideAHugeToken) {
  const std::string head = R"({"code":0,"data":{"total":1,"records":[]},"x":)";
  struct Case {
    const char* what;
    char filler;
    const char* before;  // between the head and the filler
    const char* after;   // after the filler
    size_t line;
    size_t column;
    const char* fault;
  };
  const Case cases[] = {
      // A number beyond the largest double, then a byte no value begins with
      // (quoted as the reader read the number: as a zero).
      {"a huge number", '7', "", "x}", 1, head.size() + kFiller + 1, "invalid literal; last read: '0e000"},
      {"a huge string never closed", '\xff', "\"", "", 1, head.size() + 1 + kFiller + 1,
       "invalid string: missing closing quote; last read: '\"\xEF\xBF\xBD"},
      {"huge lines", '\n', "1,", "x}", kFiller + 1, 1, "invalid literal; last read: '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Run({"data", "ls"}, "POST", datatest::kMetaQuery,
                 [&] { return Filled(head + c.before, c.filler, c.after); });
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_THAT(r.err, HasSubstr(ParseFailure(c.line, c.column))) << r.err.substr(0, 300);
    EXPECT_THAT(r.err, HasSubstr(c.fault)) << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), size_t{20} << 10) << "the error quotes only the start of the answer";
  }
}

}  // namespace
