/*
 * Pins down the line-per-record output of Emit. Without a record list the payload becomes one data
 * line; with one, each record gets its own envelope line and the payload is not written. In both
 * forms a successful run closes with an end line that counts successes and failures. The tests
 * then cover how record lines inherit or override the parent's values, how the summary can be
 * replaced, and what is already written when a value cannot be rendered.
 */
#include <gtest/gtest.h>

#include <limits>

#include "emit_test_util.h"
#include "jsonv/json.h"

namespace output {
namespace {

using emit_test::Capture;
using emit_test::CaptureNoPayload;
using emit_test::TestError;

// Plain parsing gives maps whose keys are written sorted, so expected texts list keys
// alphabetically whatever order the input has. The text must be valid JSON, as the result is
// dereferenced unchecked.
jsonv::Value J(const char* json) { return *jsonv::Parse(json); }

// The end line for the plain form, where the single payload counts as one record: a success when
// the exit code is 0, otherwise a failure.
const char* kEndOK = R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})" "\n";
const char* kEndFailed = R"({"status":"end","summary":{"failed":1,"success":0,"total":1}})" "\n";

// The data line is the bare payload, without an envelope. WithSummary changes nothing here because
// there are no records, and WithRecords given an object instead of a list is ignored, so the
// payload is written as usual. An error's own texts do not appear in this form; it shows through
// the payload and the failed count.
TEST(NDJSON, PlainForm) {
  struct Case {
    const char* name;
    jsonv::Value payload;
    std::vector<Option> opts;
    std::string want;
  } cases[] = {
      {"payload and end line", J(R"({"b":"<x>","a":"中文"})"), {WithOutput(Format::Ndjson)},
       std::string(R"({"a":"中文","b":"\u003cx\u003e"})") + "\n" + kEndOK},
      {"exit code counts a failure", J(R"({"a":1})"), {WithOutput(Format::Ndjson), WithExitCode(3)},
       std::string(R"({"a":1})") + "\n" + kEndFailed},
      {"null payload is the line null", jsonv::Value(), {WithOutput(Format::Ndjson)}, std::string("null\n") + kEndOK},
      {"summary has no effect without records", J("{}"), {WithOutput(Format::Ndjson), WithSummary(57, 20, 0)},
       std::string("{}\n") + kEndOK},
      {"records that are not a list", J(R"({"a":1})"), {WithOutput(Format::Ndjson), WithRecords(J(R"({"x":1})"))},
       std::string(R"({"a":1})") + "\n" + kEndOK},
      {"error details as the data line", J(R"({"error":"boom"})"),
       {WithOutput(Format::Ndjson), WithError(TestError()), WithExitCode(5)},
       std::string(R"({"error":"boom"})") + "\n" + kEndFailed},
  };
  for (auto& c : cases) {
    auto got = Capture(c.payload, c.opts);
    ASSERT_TRUE(got.result) << c.name;
    EXPECT_EQ(got.text, c.want) << c.name;
  }
}

// Having no payload differs from a null one: a null payload writes the line null, while here there
// is no data line at all. The end line still counts one failure.
TEST(NDJSON, ErrorWithoutDetailsWritesOnlyTheEndLine) {
  auto got = CaptureNoPayload({WithOutput(Format::Ndjson), WithError(TestError()), WithExitCode(5)});
  ASSERT_TRUE(got.result);
  EXPECT_EQ(got.text, kEndFailed);
}

// Each optional field of a record falls back to the parent's value when it is nullopt: /a takes
// the message "copied" and exit code 0, while /b brings its own error, code and message. /c has no
// error but a code of 3, which is enough to count as failed, giving 2 failed and 1 success out of
// 3.
TEST(NDJSON, RecordLinesByteForByte) {
  auto err = BuildErrorInfo(TestError());
  auto got = Capture(J("{}"), {WithOutput(Format::Ndjson), WithMessage("copied"),
                               WithRecords(std::vector<RecordLine>{
                                   {J(R"({"path":"/a"})"), std::nullopt, std::nullopt, std::nullopt},
                                   {J(R"({"path":"/b"})"), err, 5, "failed"},
                                   {J(R"({"path":"/c"})"), std::nullopt, 3, std::nullopt},
                               })});
  ASSERT_TRUE(got.result);
  EXPECT_EQ(got.text,
            R"({"data":{"path":"/a"},"error":null,"exit_code":0,"message":"copied","metadata":{"duration_ms":D},"request_id":"req-ID","version":"1.0"})"
            "\n"
            R"({"data":{"path":"/b"},"error":{"type":"resource_not_found","detail":{"business_code":10001,"message":"Source file or directory not found","api_code":5001},"hint":"Check the path","retryable":false},"exit_code":5,"message":"failed","metadata":{"duration_ms":D},"request_id":"req-ID","version":"1.0"})"
            "\n"
            R"({"data":{"path":"/c"},"error":null,"exit_code":3,"message":"copied","metadata":{"duration_ms":D},"request_id":"req-ID","version":"1.0"})"
            "\n"
            R"({"status":"end","summary":{"failed":2,"success":1,"total":3}})"
            "\n");
  // Record lines carry duration 0 and the parent's request id.
  EXPECT_NE(got.raw.find(R"("metadata":{"duration_ms":0})"), std::string::npos);
}

// Elements need not be objects: a text and a null each become the data of their own line and count
// as records. To set a line's error, code or message, pass RecordLine values as in the test above.
TEST(NDJSON, ControlKeysInOutsideDataAreOrdinaryData) {
  // Maps that came from the server or a file cannot set a line's exit code,
  // message or error: their keys are kept as data.
  auto got = Capture(J("{}"), {WithOutput(Format::Ndjson),
                               WithRecords(J(R"([{"name":"x","_exit_code":"3","_message":"m","_error":"e"},"text",null])"))});
  ASSERT_TRUE(got.result);
  EXPECT_EQ(got.text,
            R"({"data":{"_error":"e","_exit_code":"3","_message":"m","name":"x"},"error":null,"exit_code":0,"message":"success","metadata":{"duration_ms":D},"request_id":"req-ID","version":"1.0"})"
            "\n"
            R"({"data":"text","error":null,"exit_code":0,"message":"success","metadata":{"duration_ms":D},"request_id":"req-ID","version":"1.0"})"
            "\n"
            R"({"data":null,"error":null,"exit_code":0,"message":"success","metadata":{"duration_ms":D},"request_id":"req-ID","version":"1.0"})"
            "\n"
            R"({"status":"end","summary":{"failed":0,"success":3,"total":3}})"
            "\n");
}

// The inherited error alone makes the line count as failed, although no exit code is given.
TEST(NDJSON, RecordLinesTakeTheParentsErrorAndExitCode) {
  auto got = Capture(J("{}"), {WithOutput(Format::Ndjson), WithError(TestError()), WithRecords(J(R"([{"a":1}])"))});
  ASSERT_TRUE(got.result);
  EXPECT_NE(got.text.find(R"("error":{"type":"resource_not_found")"), std::string::npos);
  EXPECT_TRUE(got.text.ends_with(R"({"status":"end","summary":{"failed":1,"success":0,"total":1}})" "\n"));
}

// WithSummary takes total, success and failed in that order and writes them as given; 57, 20 and 0
// need not add up. It also clears failed items set before it, so WithSummaryFailedItems has to
// come after it. Failed items do not change the counts: given alone with an empty list, failed
// stays 0.
TEST(NDJSON, SummaryOverrides) {
  jsonv::Array items{J(R"({"path":"/x","error":"denied"})")};
  struct Case {
    const char* name;
    std::vector<Option> opts;
    std::string want;
  } cases[] = {
      {"empty list", {WithOutput(Format::Ndjson), WithRecords(J("[]"))},
       R"({"status":"end","summary":{"failed":0,"success":0,"total":0}})" "\n"},
      {"counts replaced", {WithOutput(Format::Ndjson), WithRecords(J("[]")), WithSummary(57, 20, 0)},
       R"({"status":"end","summary":{"failed":0,"success":20,"total":57}})" "\n"},
      {"counts and failed items", {WithOutput(Format::Ndjson), WithRecords(J("[]")), WithSummary(2, 1, 1), WithSummaryFailedItems(items)},
       R"({"status":"end","summary":{"failed":1,"failed_items":[{"error":"denied","path":"/x"}],"success":1,"total":2}})" "\n"},
      {"failed items alone", {WithOutput(Format::Ndjson), WithRecords(J("[]")), WithSummaryFailedItems(items)},
       R"({"status":"end","summary":{"failed":0,"failed_items":[{"error":"denied","path":"/x"}],"success":0,"total":0}})" "\n"},
      {"a later summary drops the items", {WithOutput(Format::Ndjson), WithRecords(J("[]")), WithSummaryFailedItems(items), WithSummary(1, 1, 0)},
       R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})" "\n"},
      {"the later records option wins", {WithOutput(Format::Ndjson), WithRecords(J("[1]")), WithRecords(J("[]"))},
       R"({"status":"end","summary":{"failed":0,"success":0,"total":0}})" "\n"},
  };
  for (auto& c : cases) {
    auto got = Capture(J("{}"), c.opts);
    ASSERT_TRUE(got.result) << c.name;
    EXPECT_EQ(got.text, c.want) << c.name;
  }
}

// In the plain form the failure comes before any output. Record lines are written one at a time,
// so the line for 1 is already out when the second record fails, and no end line follows. A reader
// can take a missing end line as a sign of an incomplete run.
TEST(NDJSON, UnwritableValuesFail) {
  auto bad = jsonv::Object::Map();
  bad.set("x", std::numeric_limits<double>::infinity());
  auto got = Capture(bad, {WithOutput(Format::Ndjson)});
  ASSERT_FALSE(got.result);
  EXPECT_EQ(got.result.error().Text(), "ndjson: marshal data: json: unsupported value: +Inf");
  EXPECT_EQ(got.text, "");

  // The bad value comes second, so that the output shows what was written before the failure.
  got = Capture(J("{}"), {WithOutput(Format::Ndjson), WithRecords(jsonv::Value(jsonv::Array{J("1"), bad}))});
  ASSERT_FALSE(got.result);
  EXPECT_EQ(got.result.error().Text(), "ndjson: marshal record line: json: unsupported value: +Inf");
  EXPECT_EQ(got.text,
            R"({"data":1,"error":null,"exit_code":0,"message":"success","metadata":{"duration_ms":D},"request_id":"req-ID","version":"1.0"})"
            "\n");
}

// A number beyond the largest double that an answer carried goes out as the
// text it came as, in every form; one made in code still fails (above).
TEST(NDJSON, DecodedNumbersBeyondTheLargestDoubleNamedAsWritten) {
  const jsonv::Value payload = J(R"({"x":[-1e400,1E+400,2.5],"y":1e400})");
  // Equal to the input because the keys are already sorted and each number keeps its spelling,
  // down to the capital E and plus sign in 1E+400.
  const char* data = R"({"x":[-1e400,1E+400,2.5],"y":1e400})";
  struct Case {
    const char* name;
    std::vector<Option> opts;
    std::string want;
  } cases[] = {
      {"data line", {WithOutput(Format::Ndjson)}, std::string(data) + "\n" + kEndOK},
      {"record line", {WithOutput(Format::Ndjson), WithRecords(jsonv::Value(jsonv::Array{payload}))},
       std::string(R"({"data":)") + data +
           R"(,"error":null,"exit_code":0,"message":"success","metadata":{"duration_ms":D},"request_id":"req-ID","version":"1.0"})"
           "\n" + kEndOK},
      {"JSON document", {WithOutput(Format::Json)},
       "{\n  \"data\": {\n    \"x\": [\n      -1e400,\n      1E+400,\n      2.5\n    ],\n    \"y\": 1e400\n  },\n"},
  };
  for (auto& c : cases) {
    auto got = Capture(payload, c.opts);
    ASSERT_TRUE(got.result) << c.name << ": " << got.result.error().Text();
    // Only the start is compared, as the JSON document goes on with error, exit code and the rest
    // after the data.
    EXPECT_TRUE(got.text.starts_with(c.want)) << c.name << ": " << got.text;
  }
}

}  // namespace
}  // namespace output
