// A page read record by record as it arrives gives what the page decoded
// whole gives: the same records in order, the same count, the same failure,
// whether the list is read as it comes or the answer must be decoded whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/response.h"
#include "jsonv/json.h"
#include "project/record_page.h"

namespace {

using project::PageShape;

// What one reading gave: the records passed on, and either the count or the failure.
struct Read {
  std::vector<std::string> records;  // each as written
  tl::expected<int64_t, std::string> total;
};

// Decodes `body` as the client does with the reader's option, then finishes.
Read ReadAsItComes(const std::string& body, const PageShape& shape) {
  Read out;
  // The last callback drops the records taken so far. The reader needs it when an answer read
  // partly as it came must be decoded whole, or the early records would appear twice.
  project::RecordPageReader reader(
      shape,
      [&](jsonv::Value&& v) -> tl::expected<void, std::string> {
        out.records.push_back(jsonv::Write(v));
        return {};
      },
      [&] { out.records.clear(); });
  client::Request req;
  // The option has to be applied before decoding, since it sets up the request's list_sink that
  // DecodeEnvelope is given below.
  reader.Take()(req);
  client::Response resp;
  resp.RawBody = body;
  auto decoded = client::DecodeEnvelope(body, resp, req.list_sink);
  EXPECT_TRUE(decoded) << decoded.error();
  // Finish runs after decoding, as the count may follow the list. The "p: " prefix matches the
  // name given to ExtractRecordPage in the test, so both failure texts can be compared whole.
  out.total = reader.Finish(resp).map_error([](std::string e) { return "p: " + e; });
  return out;
}

TEST(RecordPageReader, AsTheWholePageGives) {
  const PageShape top{false, "workflow_list", "count"};
  const PageShape data{true, "record", "total"};
  struct Case {
    const char* name;
    std::string body;
    // A reference, so the two shapes must be declared before the table and outlive it.
    const PageShape& shape;
  } cases[] = {
      {"at the top, read as it comes", R"({"count":3,"workflow_list":[{},{"a":[1,{"b":2}]},null]})", top},
      {"under data, read as it comes", R"({"code":0,"data":{"total":2,"record":[{"a":1},{}]}})", data},
      {"names in other letter case", R"({"Count":3,"WORKFLOW_LIST":[{},{"a":1},null]})", top},
      {"data in other letter case", R"({"code":0,"Data":{"Total":2,"Record":[{"a":1},{}]}})", data},
      {"the exact name before one in other case", R"({"workflow_list":[{"a":1}],"Workflow_List":[{}]})", top},
      {"a repeated name", R"({"count":2,"workflow_list":[{}],"workflow_list":[{"a":1},{}]})", top},
      {"a number only the library reader takes", R"({"count":2,"z":1e-400,"workflow_list":[{},{"a":1}]})", top},
      {"no list", R"({"count":0})", top},
      {"an empty answer", "", top},
      {"null", "null", top},
      {"a count that is no whole number", R"({"count":"x","workflow_list":[{}]})", top},
      {"an item that is no object", R"({"count":2,"workflow_list":[{},5]})", top},
      {"a list that is no list", R"({"count":1,"workflow_list":{"a":1}})", top},
      {"data that is no object", R"({"code":0,"data":[1]})", data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read got = ReadAsItComes(c.body, c.shape);
    client::Response whole;
    whole.RawBody = c.body;
    // No sink is passed here, so this decoding is the plain reference the other is held against.
    ASSERT_TRUE(client::DecodeEnvelope(c.body, whole));
    auto want = project::ExtractRecordPage(whole, c.shape, "p");
    // Where the whole page fails, only the failure text has to agree; records taken before the
    // failure was found are not compared.
    if (!want) {
      ASSERT_FALSE(got.total);
      EXPECT_EQ(got.total.error(), want.error());
      continue;
    }
    ASSERT_TRUE(got.total) << got.total.error();
    EXPECT_EQ(*got.total, want->total);
    std::vector<std::string> records;
    for (const auto& r : want->records) records.push_back(jsonv::Write(r));
    EXPECT_EQ(got.records, records);
  }
}

}  // namespace
