// Every decoder of a page of records takes a page of exactly
// jsonv::kMaxPageRecords records and refuses one more, with the same words.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/query.h"
#include "data/table_entries.h"
#include "jsonv/json.h"
#include "jsonv/members.h"
#include "project/record_page.h"
#include "project/records.h"
#include "task/offline_page.h"
#include "wdl/job_steps.h"
#include "wdl/task_logs.h"

namespace {

using Decode = std::function<tl::expected<void, std::string>(jsonv::Value)>;

// Drops the decoded value and keeps only the error, so that decoders with different result types
// all fit the one Decode signature.
template <class T>
tl::expected<void, std::string> Void(const tl::expected<T, std::string>& r) {
  if (!r) return tl::unexpected(r.error());
  return {};
}

// The n empty objects come without enclosing brackets, since each case's head and tail supply
// them; zero gives an empty string.
std::string Empties(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += i ? ",{}" : "{}";
  return s;
}

TEST(PageBound, EachPageDecoderAtTheBoundAndPastIt) {
  struct Case {
    const char* what;
    const char* head;  // the records follow
    const char* tail;
    size_t rows_besides;  // rows the decoder counts besides the records
    Decode decode;
  };
  const Case cases[] = {
      {"file records", R"({"records":[)", "]}", 0,
       [](jsonv::Value v) {
         // The page is only a place to decode into. FromJSON already returns the type Decode
         // wants, so it needs no Void.
         data::MetaQueryPage page;
         return data::FromJSON(v, page);
       }},
      {"workflow and image lists", R"({"data":{"records":[)", "]}}", 0,
       [](jsonv::Value v) { return Void(project::DecodeRecordPage(v, {true, "records", "total"})); }},
      {"projects", R"({"records":[)", "]}", 0, [](jsonv::Value v) { return Void(project::DecodeProjectPage(v)); }},
      {"analysis tasks", R"({"result":{"records":[)", "]}}", 0,
       [](jsonv::Value v) { return Void(task::DecodeOfflinePage(std::move(v))); }},
      {"tables", "[", "]", 0, [](jsonv::Value v) { return Void(data::DecodeTableList(&v)); }},
      {"intermediate files", "[", "]", 0, [](jsonv::Value v) { return Void(wdl::DecodeIntermediateFiles(v)); }},
      // The step is a row of its own.
      {"job steps", R"({"wf.a":[)", "]}", 1, [](jsonv::Value v) { return Void(wdl::DecodeStepMap(v)); }},
  };
  for (const Case& c : cases) {
    for (size_t past : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (past ? ", one past the bound" : ", at the bound"));
      // With the bound at 50000, job steps get 49999 records at the bound, because the step itself
      // takes one row; the other cases get all 50000.
      const size_t n = jsonv::kMaxPageRecords - c.rows_besides + past;
      auto v = jsonv::Parse(c.head + Empties(n) + c.tail);
      // The text one past the bound must parse too, so that the refusal below comes from the page
      // decoder and not from the parser.
      ASSERT_TRUE(v.has_value());
      auto got = c.decode(std::move(*v));
      if (!past) {
        EXPECT_TRUE(got.has_value()) << got.error();
      } else {
        ASSERT_FALSE(got.has_value());
        // The number is spelled out here, so a change of kMaxPageRecords has to change this text
        // as well.
        EXPECT_EQ(got.error(), "too many records: more than 50000 in one page");
      }
    }
  }
}

}  // namespace
