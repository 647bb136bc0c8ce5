// Image list requests, answer shapes, rows, the public name filter, the
// export text and the pick of one record for the details.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/response.h"
#include "image/detail.h"
#include "image/items.h"
#include "image/list.h"
#include "jsonv/json.h"
#include "support/list_answer.h"

namespace {

// Bad JSON in a test is recorded as a failure and yields an empty array, so the caller goes on
// without reading a value that is not there.
jsonv::Array Arr(const char* json) {
  auto v = jsonv::Parse(json);
  EXPECT_TRUE(v && v->is_array()) << json;
  return v && v->is_array() ? v->as_array() : jsonv::Array();
}

// A record that is null or has no text under the key gives an empty string instead of being
// skipped, so the result has one entry per record and shows when a filter kept such a record.
std::vector<std::string> Names(const jsonv::Array& records, const char* key = "name") {
  std::vector<std::string> out;
  for (const auto& r : records) {
    const jsonv::Value* v = r.get(key);
    out.push_back(v != nullptr && v->is_string() ? v->as_string() : "");
  }
  return out;
}

// The private list takes name and URL side by side and keeps the tag in the URL. The public search
// has room for one keyword, so a URL pushes the name out and is marked with exc, and a name is
// used only when no URL is given. In Host:5000/Lib/X the colon stands before a slash and belongs
// to a port, so nothing is cut off.
TEST(ImageList, BuildParams) {
  struct Case {
    bool is_public;
    const char* url;
    const char* name;
    const char* path;
    client::Query want;
  } cases[] = {
      {false, "", "", image::kPrivateListPath, {{"page", {"2"}}, {"page_size", {"50"}}, {"project_id", {"P1"}}}},
      {false, "Lib/Tools/BWA:0.7", "Demo", image::kPrivateListPath,
       {{"page", {"2"}}, {"page_size", {"50"}}, {"project_id", {"P1"}}, {"image_name", {"Demo"}},
        {"image_url", {"lib/tools/bwa:0.7"}}}},
      {true, "", "", image::kPublicSearchPath, {{"limit", {"50"}}, {"page", {"2"}}, {"types", {"img"}}}},
      {true, "", "Demo", image::kPublicSearchPath,
       {{"limit", {"50"}}, {"page", {"2"}}, {"types", {"img"}}, {"in", {"name"}}, {"kw", {"Demo"}}}},
      // By URL only, without its tag, in lower case.
      {true, "Lib/Tools/BWA:0.7", "demo", image::kPublicSearchPath,
       {{"limit", {"50"}}, {"page", {"2"}}, {"types", {"img"}}, {"in", {"url"}}, {"kw", {"lib/tools/bwa"}},
        {"exc", {"true"}}}},
      {true, "Host:5000/Lib/X", "", image::kPublicSearchPath,
       {{"limit", {"50"}}, {"page", {"2"}}, {"types", {"img"}}, {"in", {"url"}}, {"kw", {"host:5000/lib/x"}},
        {"exc", {"true"}}}},
  };
  for (const auto& c : cases) {
    image::ListRequest r = image::BuildImageListParams("P1", c.is_public, c.url, c.name, 2, 50);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.query, c.want) << c.is_public << " " << c.url << " " << c.name;
  }
}

// The flag selects the public shape, which reads records where the private one reads record; the
// numbers are the records found and the total. An empty body or null data is an empty list, not an
// error. A null element counts as a record, as in the first case, but a string element or a member
// of the wrong type fails with the prefix of its list.
TEST(ImageList, AnswerShapes) {
  const testsupport::ListAnswerCase cases[] = {
      {R"({"code":0,"data":{"total":2,"record":[{"image_name":"a"},null]}})", false, 2, 2, ""},
      // The private list's member is `record`; `records` is not read.
      {R"({"data":{"total":2,"records":[{"image_name":"a"}]}})", false, 0, 2, ""},
      {R"({"data":{"total":1,"records":[{"name":"a"}],"record":[{},{}]}})", true, 1, 1, ""},
      {"", false, 0, 0, ""},
      {R"({"data":null})", true, 0, 0, ""},
      {R"({"data":{"total":"2"}})", false, 0, 0, "unmarshal image list: "},
      {R"({"data":{"total":1,"record":["a"]}})", false, 0, 0, "unmarshal image list: "},
      {R"({"data":{"records":{}}})", true, 0, 0, "unmarshal public image list: "},
  };
  testsupport::ExpectListAnswers(cases, image::ExtractImageListResponse);
}

// The rows of `records`.
std::vector<image::ListItem> Rows(const jsonv::Array& records, bool is_public) {
  // The records go through ListRows, the container the export text is made from, and are read back
  // one by one.
  image::ListRows rows;
  rows.Add(records, is_public);
  std::vector<image::ListItem> items;
  for (size_t i = 0; i < rows.size(); ++i) items.push_back(rows.Item(i));
  return items;
}

// A private URL loses its first segment and always gets latest as its tag, whatever image_tags
// says: reg/lib/bwa becomes lib/bwa:latest, and a record without a URL, even a null one, shows
// just :latest. The tools arrive as JSON inside a string and come out as name==version. The root
// type 2 reads as workflow, while 0 gives an empty text.
TEST(ImageList, PrivateAndPublicRows) {
  const auto priv = Rows(
      Arr(R"([{"image_name":"bwa","image_url":"reg/lib/bwa","image_tags":"  t1,t2 \n","root_type":"2",
               "username":"amy","create_time":"2026-01-02 03:04:05","base_image_type":"1",
               "tools":"{\"r\":[{\"name\":\"dplyr\",\"version\":\"1.1\"}]}"},
              {"root_type":"0"}, null])"),
      false);
  ASSERT_EQ(priv.size(), 3u);
  EXPECT_EQ(priv[0].Name, "bwa");
  EXPECT_EQ(priv[0].URL, "lib/bwa:latest");
  EXPECT_EQ(priv[0].Tags, "t1,t2");
  EXPECT_EQ(priv[0].ProgEnv, "workflow");
  EXPECT_EQ(priv[0].CreateTime, "2026-01-02 03:04:05");
  EXPECT_EQ(priv[0].BuildType, "基于平台镜像");
  EXPECT_EQ(priv[0].Tools, "dplyr==1.1");
  EXPECT_EQ(priv[1].URL, ":latest");
  EXPECT_EQ(priv[1].ProgEnv, "");
  EXPECT_EQ(priv[2].URL, ":latest");

  // A public URL is joined from more.url and the version. Without a version the colon stays at the
  // end, and when more is not an object there is no URL at all, even though a version is present.
  const auto pub = Rows(
      Arr(R"([{"name":"x","more":{"url":"lib/bwa"},"version":"0.7","progEnv":"3","createdBy":"bo"},
              {"name":"y","more":{"url":"lib/bwa"}},
              {"name":"z","more":"lib/bwa","version":"1"}])"),
      true);
  ASSERT_EQ(pub.size(), 3u);
  EXPECT_EQ(pub[0].URL, "lib/bwa:0.7");
  EXPECT_EQ(pub[0].ProgEnv, "vscode");
  EXPECT_EQ(pub[0].Creator, "bo");
  EXPECT_EQ(pub[1].URL, "lib/bwa:");
  EXPECT_EQ(pub[2].URL, "");
  // Joining the two texts checks in one go that both are empty, as public rows carry no build
  // details.
  EXPECT_EQ(pub[0].BuildType + pub[0].Tools, "");
}

TEST(ImageList, RowJSONLeavesOutEmptyBuildFields) {
  // Seven members are written even when empty. The build type and the tools are added only when
  // they have text, so setting one of them makes eight.
  image::ListItem it{.Name = "n", .URL = "u"};
  EXPECT_EQ(it.ToJSON().as_object().size(), 7u);
  it.Tools = "a==1";
  const jsonv::Value v = it.ToJSON();
  EXPECT_EQ(v.as_object().size(), 8u);
  EXPECT_EQ(v.get("tools")->as_string(), "a==1");
}

TEST(ImageList, ExportColumnsFollowAnyRow) {
  const std::string seven = "镜像名称\t镜像URL\t标签\t编程环境\t创建人\t创建时间\t描述\n";
  const std::string nine = "镜像名称\t镜像URL\t标签\t编程环境\t创建人\t创建时间\t描述\t构建方式\t工具包及版本\n";
  // Builds the export text from finished items, which ListRows accepts as well as raw records.
  auto text = [](std::vector<image::ListItem> items) {
    image::ListRows rows;
    for (const auto& it : items) rows.Add(it);
    return image::ImageListFileText(rows);
  };
  EXPECT_EQ(text({}), seven);
  // Tabs and line breaks inside a cell would shift columns or split the row, so each such
  // character becomes one space; the pair \r\n therefore leaves two.
  EXPECT_EQ(text({{.Name = "a\tb", .Description = "one\r\ntwo"}}), seven + "a b\t\t\t\t\t\tone  two\n");
  // A later row with a build type gives every row nine cells.
  EXPECT_EQ(text({{.Name = "a"}, {.Name = "b", .BuildType = "基于公网镜像"}}),
            nine + "a\t\t\t\t\t\t\t\t\nb\t\t\t\t\t\t\t基于公网镜像\t\n");
}

// The name is applied only when a URL is given too, since the public search then asks by URL alone
// and the answer still has to be narrowed. A match is a part of the name in any letter case. While
// filtering, records without a text name drop out; without a filter they stay, shown here as empty
// strings.
TEST(ImageList, PublicNameFilter) {
  const jsonv::Array records = Arr(R"([{"name":"Demo-1"},{"name":"other"},{"name":"my DEMO"},null,{"name":5}])");
  struct Case {
    const char* name;
    const char* url;
    std::vector<std::string> want;
  } cases[] = {
      {"demo", "lib/x", {"Demo-1", "my DEMO"}},
      {"demo", "", {"Demo-1", "other", "my DEMO", "", ""}},
      {"", "lib/x", {"Demo-1", "other", "my DEMO", "", ""}},
      {"äbc", "lib/x", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Names(image::FilterPublicImageRecordsByName(records, c.name, c.url)), c.want) << c.name << c.url;
  }
}

// A name has to match in full, ignoring letter case: HelloDemo skips HelloDemo2 and picks
// hellodemo, and HelloDem finds nothing. When a private lookup has a URL as well, a name without a
// match falls back to the first record. The public rows check that a full match beats the first
// record and that a URL alone takes the first.
TEST(ImageDetail, RecordChoice) {
  const jsonv::Array priv = Arr(R"([{"image_name":"HelloDemo2"},{"image_name":"hellodemo"},{"image_name":"x"}])");
  const jsonv::Array pub = Arr(R"([{"name":"MyDemo"},{"name":"DEMO"}])");
  struct Case {
    const jsonv::Array* records;
    bool is_public;
    const char* name;
    const char* url;
    const char* want;  // nullptr: none
  } cases[] = {
      {&priv, false, "HelloDemo", "", "hellodemo"},
      {&priv, false, "", "lib/x", "HelloDemo2"},
      {&priv, false, "nomatch", "lib/x", "HelloDemo2"},  // a URL takes the first record
      {&priv, false, "HelloDem", "", nullptr},
      {&pub, true, "demo", "lib/x", "DEMO"},
      {&pub, true, "", "lib/x", "MyDemo"},
      {&pub, true, "Demo2", "", nullptr},
  };
  for (const auto& c : cases) {
    const jsonv::Object* r = image::GetImageDetailData(*c.records, c.name, c.url, c.is_public);
    if (c.want == nullptr) {
      EXPECT_EQ(r, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->find(c.is_public ? "name" : "image_name")->as_string(), c.want) << c.name;
  }
  // With no records there is no first one to fall back to, so even a URL gives nullptr.
  jsonv::Array empty;
  EXPECT_EQ(image::GetImageDetailData(empty, "", "lib/x", false), nullptr);
}

// The build type is put together from parts: the text for base_image_type, then a space and the
// shared mark when share_status is 1, as text or as number. Without the first part the leading
// space remains. A container name replaces the whole text, shared mark included. The origin is the
// base image's name for type 1, cloud.sylabs.io for external type 3, and the sif/simg text in the
// cases that give neither.
TEST(ImageDetail, PrivatePayload) {
  struct Case {
    const char* detail;
    const char* build_type;
    const char* origin;
  } cases[] = {
      {R"({"share_status":"1","base_image_type":"2"})", "基于公网镜像 共享镜像", "sif/simg file"},
      {R"({"share_status":"1","base_image_type":"2","container_name":"c1"})", "容器快照", "sif/simg file"},
      {R"({"share_status":1})", " 共享镜像", "sif/simg file"},
      {R"({"base_image_type":"1","base_image_name":"ubuntu:22.04"})", "基于平台镜像", "ubuntu:22.04"},
      {R"({"base_image_type":"2","external_image_type":"3"})", "基于公网镜像", "cloud.sylabs.io"},
  };
  for (const auto& c : cases) {
    auto v = jsonv::Parse(c.detail);
    ASSERT_TRUE(v) << c.detail;
    const image::InfoPayload p = image::BuildPrivateImagePayload(v->as_object());
    EXPECT_EQ(p.BuildType, c.build_type) << c.detail;
    EXPECT_EQ(p.Origin, c.origin) << c.detail;
  }
}

}  // namespace
