/*
 * Renders payloads through Capture in table format and compares the result with the exact text
 * expected. The cases run from payloads drawn generically, through a missing payload and a
 * renderer supplied by the caller, to the key/value table drawn for an error. Column widths depend
 * on a process-wide setting for ambiguous characters, so the fixture turns it on before each test
 * and puts the old value back afterwards. The tables of cases leave the output format out of their
 * options, and the loops that run them add it.
 */
#include <gtest/gtest.h>

#include "emit_test_util.h"
#include "jsonv/json.h"
#include "output/table.h"
#include "output/width.h"

namespace output {
namespace {

using emit_test::Capture;
using emit_test::CaptureNoPayload;
using emit_test::TestError;

// The parse result is dereferenced without a check, so the literal passed in must be valid JSON.
jsonv::Value J(const char* json) { return *jsonv::Parse(json); }

class RenderTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the next line overwrites it, or TearDown would restore the test's own
    // value.
    saved_ = TableAmbiguousWide();
    SetTableAmbiguousWide(true);
  }
  void TearDown() override { SetTableAmbiguousWide(saved_); }

 private:
  bool saved_ = false;
};

// The payload's shape picks the layout. An object becomes a key/value table with right-aligned
// values, a list of objects gets one column per key of its first item, and the other values come
// out as JSON text. In the list case the second item's "c" has no column and its missing "b" shows
// as <nil>.
TEST_F(RenderTableTest, GenericPayloads) {
  struct Case {
    const char* name;
    jsonv::Value payload;
    // Pagination takes page, page size and total. The page count is the total divided by the size,
    // rounded up: 100 by 20 gives 5, and 41 by 20 gives 3. A zero size or total suppresses the
    // line.
    std::vector<Option> opts;
    std::string want;
  } cases[] = {
      {"object: sorted keys, default text form",
       J(R"({"size":1234567,"name":"x","n":20,"nested":{"b":[true,null],"a":1}})"), {},
       "+-------+------------------------+\n"
       "|KEY    |                  VALUE |\n"
       "+-------+------------------------+\n"
       "|n      |                     20 |\n"
       "|name   |                      x |\n"
       "|nested |map[a:1 b:[true <nil>]] |\n"
       "|size   |           1.234567e+06 |\n"
       "+-------+------------------------+\n"},
      {"present but null: the header alone", jsonv::Value(), {},
       "+----+------+\n"
       "|KEY |VALUE |\n"
       "+----+------+\n"
       "+----+------+\n"},
      {"text", jsonv::Value("done"), {}, "\"done\"\n"},
      {"empty list", J("[]"), {}, "[]\n"},
      {"list of numbers", J("[1,2.5,\"<a>\"]"), {}, "[1,2.5,\"\\u003ca\\u003e\"]\n"},
      {"list of objects: first item's keys", J(R"([{"b":2,"a":"x"},{"a":"y","c":3}])"), {},
       "+--+------+\n"
       "|A |B     |\n"
       "+--+------+\n"
       "|x |2     |\n"
       "|y |<nil> |\n"
       "+--+------+\n"},
      {"page line", J(R"({"k":"v"})"), {WithPagination(2, 20, 100)},
       "+----+------+\n"
       "|KEY |VALUE |\n"
       "+----+------+\n"
       "|k   |    v |\n"
       "+----+------+\n"
       "Page 2/5, Total 100\n"},
      {"no page line without total", J("[]"), {WithPagination(1, 20, 0)}, "[]\n"},
      {"no page line without page size", J("[]"), {WithPagination(1, 0, 5)}, "[]\n"},
      {"page count rounds up", J("[]"), {WithPagination(3, 20, 41)}, "[]\nPage 3/3, Total 41\n"},
  };
  for (auto& c : cases) {
    auto opts = c.opts;
    opts.insert(opts.begin(), WithOutput(Format::Table));
    auto got = Capture(c.payload, opts);
    // Stops the whole test on a failed render, while a mere text mismatch below lets the later
    // cases run.
    ASSERT_TRUE(got.result) << c.name;
    EXPECT_EQ(got.text, c.want) << c.name;
  }
}

// Having no payload differs from having a null one: a null payload draws an empty KEY/VALUE table,
// but here only a message line is written.
TEST_F(RenderTableTest, NoPayloadWritesTheMessage) {
  EXPECT_EQ(CaptureNoPayload({WithOutput(Format::Table)}).text, "success\n");
  EXPECT_EQ(CaptureNoPayload({WithOutput(Format::Table), WithMessage("已切换")}).text, "已切换\n");
}

TEST_F(RenderTableTest, GenericValuesAreCut) {
  // Longer than the 80 cells that a generic value may fill, so 20 characters have to go.
  std::string long_value(100, 'v');
  auto obj = jsonv::Object::Map();
  obj.set("k", long_value);
  auto got = Capture(obj, {WithOutput(Format::Table)});
  EXPECT_NE(got.text.find("|k   |" + std::string(80, 'v') + " |"), std::string::npos) << got.text;
  // A run of 81 would mean that the uncut value had been written somewhere in the output.
  EXPECT_EQ(got.text.find(std::string(81, 'v')), std::string::npos);
}

TEST_F(RenderTableTest, CommandRendererWritesAloneAndItsErrorIsReturned) {
  TableFunc fn = [](std::ostream& w, const jsonv::Value& payload) -> EmitResult {
    w << "rows: " << payload.as_array().size() << "\n";
    return {};
  };
  // Pagination with a real total is passed as well, yet the expected text has no page line: the
  // renderer's output stands alone.
  auto got = Capture(J("[1,2]"), {WithOutput(Format::Table), WithTable(fn), WithPagination(1, 20, 100)});
  ASSERT_TRUE(got.result);
  EXPECT_EQ(got.text, "rows: 2\n");

  TableFunc failing = [](std::ostream&, const jsonv::Value&) -> EmitResult {
    return tl::unexpected(codes::Error::Plain("boom"));
  };
  got = Capture(J("{}"), {WithOutput(Format::Table), WithTable(failing)});
  ASSERT_FALSE(got.result);
  // The renderer's error comes back with its text unchanged, without a prefix.
  EXPECT_EQ(got.result.error().Text(), "boom");
}

TEST_F(RenderTableTest, ErrorTable) {
  // Only these three fields are set, so the tables built from this entry lack the API Code, API
  // Message and Hint rows; cli_code is what appears as Business Code.
  codes::Entry e;
  e.cli_code = 2;
  e.type = "parameter_error";
  e.msg_en = "Parameter error";
  struct Case {
    const char* name;
    codes::CliError err;
    // Only failed_items matters here. Its objects form a second table under the error, and items
    // that are plain text are dropped; if no object remains, the heading goes too.
    jsonv::Value payload;
    std::string want;
  } cases[] = {
      {"four rows without API code, API message and hint", codes::NewFromEntry(e), J("{}"),
       "+--------------+----------------+\n"
       "|KEY           |          VALUE |\n"
       "+--------------+----------------+\n"
       "|Type          |parameter_error |\n"
       "|Business Code |              2 |\n"
       "|Message       |Parameter error |\n"
       "|Retryable     |          false |\n"
       "+--------------+----------------+\n"},
      {"all rows and failed items", TestError(J(R"({"api_msg":"gone"})")),
       J(R"({"failed_items":[{"path":"/a","error":"x"},"skip me"]})"),
       "+--------------+-----------------------------------+\n"
       "|KEY           |                             VALUE |\n"
       "+--------------+-----------------------------------+\n"
       "|Type          |                resource_not_found |\n"
       "|Business Code |                             10001 |\n"
       "|Message       |Source file or directory not found |\n"
       "|API Code      |                              5001 |\n"
       "|API Message   |                              gone |\n"
       "|Hint          |                    Check the path |\n"
       "|Retryable     |                             false |\n"
       "+--------------+-----------------------------------+\n"
       "\n"
       "Failed Items:\n"
       "+------+-----+\n"
       "|ERROR |PATH |\n"
       "+------+-----+\n"
       "|x     |/a   |\n"
       "+------+-----+\n"},
      {"failed items that are all texts add nothing", codes::NewFromEntry(e), J(R"({"failed_items":["a"]})"),
       "+--------------+----------------+\n"
       "|KEY           |          VALUE |\n"
       "+--------------+----------------+\n"
       "|Type          |parameter_error |\n"
       "|Business Code |              2 |\n"
       "|Message       |Parameter error |\n"
       "|Retryable     |          false |\n"
       "+--------------+----------------+\n"},
  };
  for (auto& c : cases) {
    // Each case also gets pagination, and none of the expected texts has a page line, so an error
    // table leaves it out.
    auto got = Capture(c.payload, {WithOutput(Format::Table), WithError(c.err), WithPagination(1, 20, 100)});
    ASSERT_TRUE(got.result) << c.name;
    EXPECT_EQ(got.text, c.want) << c.name;
  }
}

TEST_F(RenderTableTest, ServerTextCannotDriveTheTerminal) {
  // The raw string keeps the JSON escapes intact, so it is the parser that turns them into real
  // ESC and BEL characters before rendering.
  auto got = Capture(J(R"({"name":"x\u001b]0;pwned\u0007"})"), {WithOutput(Format::Table)});
  EXPECT_EQ(got.text.find('\x1b'), std::string::npos);
  EXPECT_EQ(got.text.find('\x07'), std::string::npos);
  // Both control characters become visible pictures, and the rest of the sequence stays as
  // ordinary text.
  EXPECT_NE(got.text.find("x\u241B]0;pwned\u2407"), std::string::npos);
}

}  // namespace
}  // namespace output
