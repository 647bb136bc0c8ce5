/*
 * Pins down the JSON envelope that Emit writes: two documents compared as whole texts, then a
 * table of options compared part by part. Capture runs Emit into a string and yields both the raw
 * text and one with the request id and duration blanked out. Whole-text checks use the blanked
 * form; checks that parse the output or compare ids need the raw one. The last tests cover
 * failures, where the result carries the error text, and the uniqueness of request ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "emit_test_util.h"
#include "jsonv/json.h"

namespace output {
namespace {

using emit_test::Capture;
using emit_test::TestError;

// The text must be valid JSON, since the parse result is dereferenced without a check.
jsonv::Value Obj(const char* json) { return *jsonv::Parse(json); }

TEST(JSONEnvelope, SuccessByteForByte) {
  auto got = Capture(Obj(R"({"name":"a<b>&c","n":1,"zh":"中文"})"), {WithOutput(Format::Json)});
  ASSERT_TRUE(got.result);
  EXPECT_EQ(got.text,
            "{\n"
            "  \"data\": {\n"
            "    \"n\": 1,\n"
            "    \"name\": \"a\\u003cb\\u003e\\u0026c\",\n"
            "    \"zh\": \"中文\"\n"
            "  },\n"
            "  \"error\": null,\n"
            "  \"exit_code\": 0,\n"
            "  \"message\": \"success\",\n"
            "  \"metadata\": {\n"
            "    \"duration_ms\":D\n"
            "  },\n"
            "  \"request_id\": \"req-ID\",\n"
            "  \"version\": \"1.0\"\n"
            "}\n");
}

// The error object keeps its own key order (type, detail, hint, retryable) instead of being sorted
// like the data. The envelope's message is taken from the error, and the pagination fields come
// before duration_ms in the metadata.
TEST(JSONEnvelope, ErrorByteForByte) {
  auto details = jsonv::Object::Map();
  details.set("api_code", jsonv::Value::Number(5001, "5001"));
  details.set("api_msg", "no such file");
  // The same details serve twice: as the payload they become "data", and inside the error they
  // supply api_code and api_msg.
  auto got = Capture(details, {WithOutput(Format::Json), WithError(TestError(details)), WithExitCode(5),
                           WithPagination(2, 20, 45)});
  ASSERT_TRUE(got.result);
  EXPECT_EQ(got.text,
            "{\n"
            "  \"data\": {\n"
            "    \"api_code\": 5001,\n"
            "    \"api_msg\": \"no such file\"\n"
            "  },\n"
            "  \"error\": {\n"
            "    \"type\": \"resource_not_found\",\n"
            "    \"detail\": {\n"
            "      \"business_code\": 10001,\n"
            "      \"message\": \"Source file or directory not found\",\n"
            "      \"api_code\": 5001,\n"
            "      \"api_msg\": \"no such file\"\n"
            "    },\n"
            "    \"hint\": \"Check the path\",\n"
            "    \"retryable\": false\n"
            "  },\n"
            "  \"exit_code\": 5,\n"
            "  \"message\": \"Source file or directory not found\",\n"
            "  \"metadata\": {\n"
            "    \"page\": 2,\n"
            "    \"page_size\": 20,\n"
            "    \"total\": 45,\n"
            "    \"duration_ms\":D\n"
            "  },\n"
            "  \"request_id\": \"req-ID\",\n"
            "  \"version\": \"1.0\"\n"
            "}\n");
}

// The one-line parts of an envelope, for the option cases below.
struct Parts {
  std::string message;
  int64_t exit_code;
  // Compact JSON. The expected side holds D for the duration, so the parsed side has to go through
  // Normalize before the two are compared.
  std::string metadata;
  std::string error;
  std::string data;
};

// Objects are read as records so that their keys keep the written order; a plain map would sort
// them, and the error and metadata texts would no longer match the expected ones.
Parts Read(const std::string& text) {
  auto v = jsonv::Parse(text, {.objects_as_records = true});
  EXPECT_TRUE(v) << text;
  // EXPECT_TRUE does not stop the function, and ASSERT_TRUE cannot be used in one that returns a
  // value, so this return keeps a failed parse from being dereferenced.
  if (!v) return {};
  return {v->get("message")->as_string(), static_cast<int64_t>(v->get("exit_code")->number()),
          jsonv::Write(*v->get("metadata")), jsonv::Write(*v->get("error")), jsonv::Write(*v->get("data"))};
}

// An error does not set the exit code, which stays 0 unless WithExitCode is given. The language
// must be exactly "zh"; "ZH" and "zh-CN" give English. Pagination fields are left out when zero,
// not when negative, so a page of -1 is written. When an option is repeated the last one counts:
// Table then Json gives JSON, and exit codes 3 then 4 give 4.
TEST(JSONEnvelope, Options) {
  const std::string err_en =
      R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"Source file or directory not found",)"
      R"("api_code":5001},"hint":"Check the path","retryable":false})";
  struct Case {
    const char* name;
    std::vector<Option> opts;
    Parts want;
  } cases[] = {
      {"defaults", {WithOutput(Format::Json)}, {"success", 0, R"({"duration_ms":D})", "null", "{}"}},
      {"empty message counts as not given", {WithOutput(Format::Json), WithMessage("")},
       {"success", 0, R"({"duration_ms":D})", "null", "{}"}},
      {"own message", {WithOutput(Format::Json), WithMessage("done")}, {"done", 0, R"({"duration_ms":D})", "null", "{}"}},
      {"error without exit code", {WithOutput(Format::Json), WithError(TestError())},
       {"Source file or directory not found", 0, R"({"duration_ms":D})", err_en, "{}"}},
      {"zh", {WithOutput(Format::Json), WithError(TestError()), WithLang("zh")},
       {"源文件或目录不存在", 0, R"({"duration_ms":D})",
        R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"源文件或目录不存在",)"
        R"("api_code":5001},"hint":"请检查路径","retryable":false})",
        "{}"}},
      {"ZH is English", {WithOutput(Format::Json), WithError(TestError()), WithLang("ZH")},
       {"Source file or directory not found", 0, R"({"duration_ms":D})", err_en, "{}"}},
      {"zh-CN is English", {WithOutput(Format::Json), WithError(TestError()), WithLang("zh-CN")},
       {"Source file or directory not found", 0, R"({"duration_ms":D})", err_en, "{}"}},
      {"page size only", {WithOutput(Format::Json), WithPagination(0, 20, 0)},
       {"success", 0, R"({"page_size":20,"duration_ms":D})", "null", "{}"}},
      {"negative page written", {WithOutput(Format::Json), WithPagination(-1, 0, 0)},
       {"success", 0, R"({"page":-1,"duration_ms":D})", "null", "{}"}},
      {"later option wins", {WithOutput(Format::Table), WithExitCode(3), WithOutput(Format::Json), WithExitCode(4)},
       {"success", 4, R"({"duration_ms":D})", "null", "{}"}},
  };
  for (auto& c : cases) {
    auto got = Capture(jsonv::Object::Map(), c.opts);
    ASSERT_TRUE(got.result) << c.name;
    // The raw text is parsed because the normalized one holds a bare D, which is not JSON.
    Parts p = Read(got.raw);
    EXPECT_EQ(p.message, c.want.message) << c.name;
    EXPECT_EQ(p.exit_code, c.want.exit_code) << c.name;
    EXPECT_EQ(emit_test::Normalize(p.metadata), c.want.metadata) << c.name;
    EXPECT_EQ(p.error, c.want.error) << c.name;
    EXPECT_EQ(p.data, c.want.data) << c.name;
  }
}

// Format names are matched with their case, so "Table" and "NDJSON" fall back to JSON just as an
// empty or unknown name does. An empty list stays on one line as [].
TEST(JSONEnvelope, FormatsOtherThanTableAndNdjsonGiveJSON) {
  for (const char* f : {"json", "", "Table", "JSON", "NDJSON", "yaml"}) {
    auto got = Capture(jsonv::Value(jsonv::Array{}), {WithOutput(ParseFormat(f))});
    EXPECT_TRUE(got.text.starts_with("{\n  \"data\": [],\n")) << f << ": " << got.text;
  }
}

// A null payload is written as null, unlike the empty map in the option cases, which gives {}.
TEST(JSONEnvelope, NullPayloadIsDataNull) {
  auto got = Capture(jsonv::Value(), {WithOutput(Format::Json)});
  EXPECT_NE(got.text.find("\"data\": null,"), std::string::npos);
}

// The empty output shows that the document is rendered in full before anything reaches the writer,
// so a value that cannot be written leaves no partial envelope behind.
TEST(JSONEnvelope, NonFiniteNumberFailsAndWritesNothing) {
  auto payload = jsonv::Object::Map();
  payload.set("x", std::numeric_limits<double>::quiet_NaN());
  auto got = Capture(payload, {WithOutput(Format::Json)});
  ASSERT_FALSE(got.result);
  EXPECT_EQ(got.result.error().Text(), "render json: json: unsupported value: NaN");
  EXPECT_EQ(got.text, "");
}

TEST(JSONEnvelope, FailedWriteIsReported) {
  std::ostringstream out;
  // The stream is broken before Emit runs. Capture cannot be used here because it makes its own
  // working stream.
  out.setstate(std::ios::badbit);
  auto r = Emit(jsonv::Object::Map(), {WithWriter(out), WithOutput(Format::Json)});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Text().starts_with("write json: ")) << r.error().Text();
}

TEST(JSONEnvelope, EachEnvelopeHasANewRequestID) {
  std::ostringstream a, b;
  ASSERT_TRUE(Emit(jsonv::Value(1), {WithWriter(a), WithOutput(Format::Json)}));
  ASSERT_TRUE(Emit(jsonv::Value(1), {WithWriter(b), WithOutput(Format::Json)}));
  // Ids are taken from the streams directly, since Normalize would turn both into the same
  // "req-ID".
  auto id_a = jsonv::Parse(a.str())->get("request_id")->as_string();
  auto id_b = jsonv::Parse(b.str())->get("request_id")->as_string();
  EXPECT_NE(id_a, id_b);
  // Four characters of "req-" plus 26 digits.
  EXPECT_EQ(id_a.size(), 30u);
}

}  // namespace
}  // namespace output
