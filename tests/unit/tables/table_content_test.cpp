/*
 * Holds the decoding of a table's columns and rows, and their rendering as text, to literal input
 * and output. JSON text goes through J into a value, the decoders turn that into a result or an
 * error text, and columns are also written back as JSON. The render tests build their columns by
 * hand and compare the whole output, padding and footer included.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/table_content.h"
#include "data/table_render.h"
#include "jsonv/json.h"

namespace {

// Text that does not parse is recorded as a failure, but the caller goes on with a default value,
// so later checks may fail in its wake.
jsonv::Value J(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : jsonv::Value();
}

TEST(TableContent, DecodeColumns) {
  jsonv::Value d = J(R"({"columns":[{"mongoKey":"a","title":"A","sorted":3,"x":1},{"mongoKey":"b","title":null},null],"other":5})");
  auto cols = data::DecodeExcelColumns(&d);
  ASSERT_TRUE(cols.has_value());
  // The outer layer tells whether decoding succeeded, the inner one whether there was a column
  // list at all. This keeps a missing list apart from an empty one.
  ASSERT_TRUE(cols->has_value());
  ASSERT_EQ((*cols)->size(), 3u);
  EXPECT_EQ((**cols)[0].sorted, 3);
  EXPECT_EQ((**cols)[1].title, "");
  // An empty title and a zero sorted are left out when written, but mongoKey stays even when
  // empty, so the null column comes back as {"mongoKey":""}. The unknown x is gone.
  EXPECT_EQ(jsonv::Write(data::ColumnsToJSON(*cols)),
            R"([{"mongoKey":"a","title":"A","sorted":3},{"mongoKey":"b"},{"mongoKey":""}])");
}

TEST(TableContent, DecodeColumnsNoneAndFailures) {
  struct Case {
    const char* data;
    bool ok;
    const char* error;
  };
  const Case cases[] = {
      {"null", true, ""},
      {"{}", true, ""},
      {R"({"columns":null})", true, ""},
      {"[]", false, "json: cannot unmarshal array into an object"},
      {R"({"columns":{}})", false, "json: cannot unmarshal object into field columns of type list"},
      {R"({"columns":[{"mongoKey":5}]})", false, "json: cannot unmarshal number into field mongoKey of type string"},
      {R"({"columns":[{"title":true}]})", false, "json: cannot unmarshal bool into field title of type string"},
      {R"({"columns":[{"sorted":1.5}]})", false, "json: cannot unmarshal number into field sorted of type integer"},
      {R"({"columns":[{"sorted":"1"}]})", false, "json: cannot unmarshal string into field sorted of type integer"},
      {R"({"columns":["a"]})", false, "json: cannot unmarshal string into a column object"},
  };
  for (const auto& c : cases) {
    jsonv::Value v = J(c.data);
    auto r = data::DecodeExcelColumns(&v);
    ASSERT_EQ(r.has_value(), c.ok) << c.data;
    if (c.ok) {
      EXPECT_FALSE(r->has_value()) << c.data;
    } else {
      EXPECT_EQ(r.error(), c.error);
    }
  }
  jsonv::Value empty_list = J(R"({"columns":[]})");
  auto r = data::DecodeExcelColumns(&empty_list);
  ASSERT_TRUE(r && r->has_value());
  EXPECT_EQ(jsonv::Write(data::ColumnsToJSON(*r)), "[]");
}

TEST(TableContent, DecodeContent) {
  struct Case {
    const char* data;
    bool ok;
    size_t records;
    int64_t total;
  };
  // A null record still counts. A total of 0 beside three records becomes 3, while a total of 9
  // beside two stays 9, as a page may hold fewer rows than the table.
  const Case cases[] = {
      {"null", true, 0, 0},
      {R"({"records":[{"a":1},{"a":2}],"total":9})", true, 2, 9},
      {R"({"records":[{"a":1},null,{}],"total":0})", true, 3, 3},
      {R"({"records":null,"total":null})", true, 0, 0},
      {R"({"records":{}})", false, 0, 0},
      {R"({"records":[1]})", false, 0, 0},
      {R"({"total":"5"})", false, 0, 0},
      {R"({"total":5.5})", false, 0, 0},
      {R"([])", false, 0, 0},
  };
  for (const auto& c : cases) {
    jsonv::Value v = J(c.data);
    auto r = data::DecodeExcelContent(&v);
    ASSERT_EQ(r.has_value(), c.ok) << c.data;
    if (!c.ok) continue;
    EXPECT_EQ(r->records.size(), c.records) << c.data;
    EXPECT_EQ(r->total, c.total) << c.data;
  }
}

TEST(TableContent, VisibleColumnsSortStably) {
  // The column without a key is dropped, though its sorted of 0 would put it near the front. c1
  // and c1b share sorted 1 and must keep their input order.
  std::vector<data::ExcelColumn> cols = {{"c3", "", 3}, {"c1", "", 1}, {"", "hidden", 0}, {"c0", "", 0},
                                         {"c2", "", 2}, {"c1b", "", 1}};
  std::vector<std::string> keys;
  for (const auto& c : data::VisibleColumns(cols)) keys.push_back(c.mongo_key);
  EXPECT_EQ(keys, (std::vector<std::string>{"c0", "c1", "c1b", "c2", "c3"}));
}

TEST(TableContent, RenderContentTable) {
  std::optional<std::vector<data::ExcelColumn>> cols =
      std::vector<data::ExcelColumn>{{"b", "Bee", 2}, {"a", "", 1}, {"", "nokey", 0}};
  jsonv::Array recs = J(R"([{"a":{"y":[1,2],"x":true},"b":1000000},{"a":null,"b":""},{}])").as_array();
  std::ostringstream w;
  // Column a comes first by its sorted of 1 and, having no title, is headed by its key in upper
  // case. Null, empty text and a missing key each show as "-". 45 rows at 20 a page make 3 pages,
  // so page 1 also points to page 2.
  data::RenderTableContent(w, cols, recs, 45, 1, 20);
  EXPECT_EQ(w.str(),
            "+--------------------+------+\n"
            "|A                   |BEE   |\n"
            "+--------------------+------+\n"
            "|map[x:true y:[1 2]] |1e+06 |\n"
            "|-                   |-     |\n"
            "|-                   |-     |\n"
            "+--------------------+------+\n"
            "共 45 条，第 1/3 页，使用 --page 2 查看下一页\n");
}

TEST(TableContent, RenderWithoutVisibleColumns) {
  jsonv::Array recs = J(R"([{"a":1}])").as_array();
  // No list, and a list whose one column has no key, end in the same text, even with a record to
  // show.
  for (auto cols : {std::optional<std::vector<data::ExcelColumn>>{},
                    std::optional<std::vector<data::ExcelColumn>>{std::vector<data::ExcelColumn>{{"", "t", 1}}}}) {
    std::ostringstream w;
    data::RenderTableContent(w, cols, recs, 1, 1, 20);
    EXPECT_EQ(w.str(), "(no table column info)\n");
  }
}

TEST(TableContent, RenderListEmptyAndLastPage) {
  std::ostringstream empty;
  // Page 5 has no rows, so the total of 3 is not shown either.
  data::RenderTableList(empty, {}, 3, 5, 20);
  EXPECT_EQ(empty.str(), "(no table data)\n");
  std::ostringstream last;
  // 41 rows at 20 a page make 3 pages; on the last one the footer names no next page.
  data::RenderTableList(last, {{"t", "amy", "2024"}}, 41, 3, 20);
  EXPECT_EQ(last.str(),
            "+-----+--------+------------+\n"
            "|NAME |CREATOR |CREATE TIME |\n"
            "+-----+--------+------------+\n"
            "|t    |amy     |2024        |\n"
            "+-----+--------+------------+\n"
            "共 41 条，第 3/3 页\n");
}

}  // namespace
