// The permission tree: flattening, membership and the request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "perm/perm.h"
#include "support/fake_platform.h"
#include "unit/data/data_rig.h"

namespace {

using testing::UnorderedElementsAre;

constexpr const char* kPermTree = "/api/user/vornSubjectBizPerm/getUserPermTree";

// Gives a null value for text that does not parse, so a bad literal fails the test without
// dereferencing an empty result.
jsonv::Value J(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : jsonv::Value();
}

// The parsed value has to live in a local, since ParseUserPermData takes a pointer; the paths
// returned are strings of their own.
std::vector<std::string> Paths(const std::string& data) {
  jsonv::Value v = J(data);
  return perm::ParseUserPermData(&v);
}

TEST(PermTree, FlattensLeavesIntoColonPaths) {
  // Each leaf becomes its keys joined by colons, and its value does not matter: true, 1 and an
  // empty object all count. The edit constant matches the leaf under "tool", not one under
  // "workflow".
  EXPECT_THAT(Paths(R"({"codeTree":{"project_management":{"workflow_analysis":{
                  "workflow":{"detail":true,"delete":{}},"tool":{"edit":1}}}}})"),
              UnorderedElementsAre(perm::kWorkflowDetail, perm::kWorkflowDelete, perm::kWorkflowEdit));
  // A null, a list and a text are leaves as well. The list is not descended into, so "c":[1] gives
  // just "a:c".
  EXPECT_THAT(Paths(R"({"codeTree":{"top":"x","a":{"b":null,"c":[1],"d":"t"}}})"),
              UnorderedElementsAre("top", "a:b", "a:c", "a:d"));
}

TEST(PermTree, EmptyForms) {
  // A list in place of the whole tree gives no paths, unlike a list deeper down, which is a leaf.
  // Missing and null trees are empty too, and so is a null pointer.
  const char* empty_forms[] = {R"({"codeTree":{}})", R"({"codeTree":null})", R"({"other":1})",
                               R"({"codeTree":[{"a":1}]})", "null", "[]"};
  for (const char* data : empty_forms) EXPECT_TRUE(Paths(data).empty()) << data;
  EXPECT_TRUE(perm::ParseUserPermData(nullptr).empty());
}

TEST(PermTree, ContainsIsExact) {
  // Matching is on the whole path and case-sensitive: neither a longer path nor the parent "a" of
  // "a:b" counts as held.
  const std::vector<std::string> paths = {"a:b", std::string(perm::kWorkflowDetail)};
  EXPECT_TRUE(perm::Contains(paths, perm::kWorkflowDetail));
  EXPECT_FALSE(perm::Contains(paths, "Project_management:workflow_analysis:workflow:detail"));
  EXPECT_FALSE(perm::Contains(paths, std::string(perm::kWorkflowDetail) + ":more"));
  EXPECT_FALSE(perm::Contains(paths, "a"));
  EXPECT_FALSE(perm::Contains({}, "a:b"));
}

TEST(PermTree, Request) {
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  // The answer has to be in place before the fetch, which sends its request to this fake.
  fp.On("GET", kPermTree, fake::Answer::Json(R"({"code":0,"data":{"codeTree":{"a":{"b":true}}}})"));
  auto paths = perm::FetchUserPerm(*rig.http, "PX");
  ASSERT_TRUE(paths) << paths.error().Text();
  EXPECT_THAT(*paths, UnorderedElementsAre("a:b"));
  auto reqs = fp.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The code passed to the fetch goes into the query alone: "PX" shows up there while the header
  // still carries "P1".
  EXPECT_EQ(reqs[0].raw_query, "domainCode=PX&domainType=21");
  EXPECT_EQ(reqs[0].Header("X-Domain-Type"), "21");
  EXPECT_EQ(reqs[0].Header("X-Domain-Code"), "P1");
}

TEST(PermTree, RequestAnswers) {
  // Missing or null data means no permissions and is no error. A list is an error here, although
  // ParseUserPermData itself turns "[]" into no paths, so the fetch checks the type separately.
  struct Case {
    fake::Answer answer;
    bool ok;
    const char* error;  // the error's text, when not ok
  } cases[] = {
      {fake::Answer::Json(R"({"code":0})"), true, ""},
      {fake::Answer::Json(R"({"code":0,"data":null})"), true, ""},
      {fake::Answer::Json(R"({"code":0,"data":[1]})"), false, "unmarshal user perm: cannot unmarshal array into an object"},
      {fake::Answer::Json(R"({"code":123456,"msg":"nope"})"), false, "Internal system error: nope"},
  };
  for (const auto& c : cases) {
    // A new platform and rig for each row, so that no row can be served an earlier row's answer.
    fake::FakePlatform fp;
    datatest::DataRig rig(fp.BaseURL());
    fp.On("GET", kPermTree, c.answer);
    auto paths = perm::FetchUserPerm(*rig.http, "P1");
    // Has to stop the test on a mismatch, because the branches below read the value or the error
    // according to `ok`.
    ASSERT_EQ(paths.has_value(), c.ok) << c.answer.body;
    if (c.ok) {
      EXPECT_TRUE(paths->empty());
    } else {
      EXPECT_EQ(paths.error().Text(), c.error);
    }
  }
}

}  // namespace
