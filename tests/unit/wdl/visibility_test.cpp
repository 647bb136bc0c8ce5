// Who may see a workflow's source and its related link.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "unit/wdl/json_text.h"
#include "support/fake_platform.h"
#include "unit/data/data_rig.h"
#include "wdl/visibility.h"

namespace {

using wdltest::Obj;

// Checks who sees a workflow's source and related link by running the decisions against a fake
// platform with prepared answers. RunCases takes a table of records and a function pointer, sets
// up a new platform for each row, registers the row's answers and compares the decision. The last
// test instead looks at the requests themselves. Together the rows fix which look-ups a record
// leads to and what an empty or failed answer means.
constexpr const char* kOwner = "/workflow/api/v1/workflows/";
constexpr const char* kApps = "/api/publib/vornApp/listApp";
constexpr const char* kImages = "/workflow/api/v1/workflows/getImages";
constexpr const char* kPublicImages = "/api/publib/vornApp/pageImage";

struct Served {
  const char* method;
  const char* path;
  fake::Answer answer;
};

struct Case {
  const char* scene;
  const char* record;
  std::vector<Served> served;  // every one must be asked
  bool want;
  // Stands last with a default so that rows can leave it out; only the row without any user sets
  // it, to empty text.
  const char* user = "amy";
};

// The test is a plain function pointer with three arguments, so a check that takes more needs a
// wrapper of this shape.
void RunCases(const std::vector<Case>& cases, bool (*test)(client::Client&, const wdl::Viewer&, const jsonv::Object&)) {
  for (const auto& c : cases) {
    // Built anew for each row, so answers registered for one case cannot serve the next.
    fake::FakePlatform fp;
    fp.ExpectEveryRuleUsed();
    datatest::DataRig rig(fp.BaseURL());
    // Answers must be in place before the test runs, because the decision sends its requests
    // during the call.
    for (const auto& s : c.served) fp.On(s.method, s.path, s.answer);
    const wdl::Viewer viewer{.current_user = c.user, .zone = "cn-test"};
    EXPECT_EQ(test(*rig.http, viewer, Obj(c.record)), c.want) << c.scene;
  }
}

fake::Answer Owners(const char* list) { return fake::Answer::Json(std::string(R"({"workflow_list":)") + list + "}"); }
// The image services use the same envelope as the app list, so this also builds their answers.
fake::Answer Apps(const char* data) { return fake::Answer::Json(std::string(R"({"code":0,"data":)") + data + "}"); }

// A public source needs no look-up, and a record made here compares its user with the viewer.
// Copies depend on their origin: a public copy goes through the app list to the source workflow, a
// private one asks for the owner directly. An origin that is not found shows the source, but a
// failed request hides it, even from the record's own user. Subscribed paid copies differ: an
// unlisted origin hides the source. Only the number 0 as billing type skips the owner look-up; the
// text "0" does not.
TEST(WdlVisibility, Source) {
  const std::vector<Case> cases = {
      {"public source", R"({"is_public_wdl":"yes","user_name":"bob","origin_type":"x"})", {}, true},
      {"made here by another user", R"({"user_name":"bob"})", {}, false},
      {"made here by the viewer", R"({"user_name":"amy"})", {}, true},
      {"no user on either side", R"({})", {}, true, ""},
      {"public copy the app list does not know",
       R"({"origin_type":"public","origin_id":"o1","user_name":"bob"})",
       {{"POST", kApps, Apps("[]")}},
       true},
      {"public copy whose app list fails",
       R"({"origin_type":"public","origin_id":"o1","user_name":"amy"})",
       {{"POST", kApps, fake::Answer::Json("{}", 500)}},
       false},
      {"public copy traced to its owner",
       R"({"origin_type":"public","origin_id":"o1"})",
       {{"POST", kApps, Apps(R"([{"srcAppId":"s1","dstAppId":"o1"}])")}, {"GET", kOwner, Owners(R"([{"user_name":"amy"}])")}},
       true},
      {"private copy of another user's workflow",
       R"({"origin_type":"private","origin_id":"o1","user_name":"amy"})",
       {{"GET", kOwner, Owners(R"([{"user_name":"bob"}])")}},
       false},
      {"private copy whose origin is gone", R"({"origin_type":"private","origin_id":"o1"})",
       {{"GET", kOwner, Owners("[]")}}, true},
      {"private copy whose owner look-up fails", R"({"origin_type":"private","origin_id":"o1"})",
       {{"GET", kOwner, fake::Answer::Json("{}", 500)}}, false},
      {"subscribed copy with billing type 0 compares the record's user",
       R"({"origin_type":"public","is_subscribe":"yes","billing_type":0,"user_name":"amy"})", {}, true},
      {"subscribed paid copy whose origin is not listed",
       R"({"origin_type":"public","is_subscribe":"yes","billing_type":40101,"origin_id":"o1","user_name":"amy"})",
       {{"GET", kOwner, Owners("[]")}},
       false},
      {"subscribed copy with a billing type given as text \"0\"",
       R"({"origin_type":"public","is_subscribe":"yes","billing_type":"0","origin_id":"o1"})",
       {{"GET", kOwner, Owners(R"([{"user_name":"amy"}])")}},
       true},
  };
  RunCases(cases, &wdl::CheckViewWdlPerm);
}

// Fixes the last argument to false, for records of a project, so that the check fits RunCases.
bool ProjectLink(client::Client& c, const wdl::Viewer& v, const jsonv::Object& r) {
  return wdl::IsShowWdlRelatedLinks(c, v, r, false);
}
// The same check with the last argument true, for public records.
bool PublicLink(client::Client& c, const wdl::Viewer& v, const jsonv::Object& r) {
  return wdl::IsShowWdlRelatedLinks(c, v, r, true);
}

// Either tools or known images are enough for the link, and nulls in the image answer do not
// count. A subscription hides it even when there are tools: an app list entry for the origin needs
// both subPlan and subPlanType to count as one. Edited copies skip the app list although they have
// an origin, but a subscribed record still has to belong to the viewer.
TEST(WdlVisibility, ProjectLink) {
  const std::vector<Case> cases = {
      {"tools decide without an image request", R"({"toolbox_id_list":["t1"]})", {}, true},
      {"no tools, no images", R"({"toolbox_id_list":[]})", {}, false},
      {"images the service knows", R"({"images":["a"]})", {{"POST", kImages, Apps(R"([null,{"x":1}])")}}, true},
      {"images answered with nulls only", R"({"images":["a"]})", {{"POST", kImages, Apps("[null,null]")}}, false},
      {"image check fails", R"({"images":["a"]})", {{"POST", kImages, fake::Answer::Json("{}", 500)}}, false},
      {"a subscription in the app list", R"({"origin_id":"o1","toolbox_id_list":["t"]})",
       {{"POST", kApps, Apps(R"([{"dstAppId":"other"},{"dstAppId":"o1","subPlan":"p","subPlanType":"1"}])")}}, false},
      {"an app list entry without a plan type", R"({"origin_id":"o1","toolbox_id_list":["t"]})",
       {{"POST", kApps, Apps(R"([{"dstAppId":"o1","subPlan":"p"}])")}}, true},
      {"subscribed private copy", R"({"origin_id":"o1","origin_type":"private","origin_project":"P9",
       "is_subscribe":"yes","toolbox_id_list":["t"]})",
       {{"POST", kApps, Apps("[]")}}, false},
      {"edited copies are never subscriptions", R"({"is_edit":"1","origin_id":"o1","origin_type":"public",
       "is_subscribe":"yes","user_name":"amy","toolbox_id_list":["t"]})",
       {}, true},
      {"a subscribed record of another user", R"({"is_edit":"1","is_subscribe":"yes","user_name":"bob",
       "toolbox_id_list":["t"]})",
       {}, false},
  };
  RunCases(cases, &ProjectLink);
}

// Any plan text, even "{}", hides the link before a request is made. Otherwise one listed image
// record is enough, whatever it holds.
TEST(WdlVisibility, PublicLink) {
  const std::vector<Case> cases = {
      {"a subscription plan hides the link", R"({"subPlan":"{}","oid":"o"})", {}, false},
      {"images listed", R"({"oid":"o","versionNumbers":"1.0"})",
       {{"GET", kPublicImages, Apps(R"({"records":[{}]})")}}, true},
      {"no images", R"({"oid":"o"})", {{"GET", kPublicImages, Apps(R"({"records":[]})")}}, false},
  };
  RunCases(cases, &PublicLink);
}

// Looks at what is sent, which the tables above do not compare: a project record posts its image
// list unchanged together with the viewer's zone, while a public record puts its id and version in
// the query.
TEST(WdlVisibility, ImageRequests) {
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  fp.On("POST", kImages, Apps(R"(["x"])"));
  fp.On("GET", kPublicImages, Apps(R"({"records":[1]})"));
  const wdl::Viewer viewer{.current_user = "amy", .zone = "cn-test"};
  EXPECT_TRUE(wdl::GetDetailImages(*rig.http, viewer, Obj(R"({"images":[{"u":"a"}]})"), false));
  EXPECT_TRUE(wdl::GetDetailImages(*rig.http, viewer, Obj(R"({"oid":"o1","versionNumbers":1.5})"), true));
  auto reqs = fp.Requests();
  // Guards the indexing below, and shows that each call sent exactly one request.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].body, R"({"image_urls":[{"u":"a"}],"zone":"cn-test"})");
  // The version is a number in the record and must reach the query as 1.5, without quotes or added
  // digits.
  EXPECT_EQ(reqs[1].raw_query, "id=o1&ver=1.5");
}

}  // namespace
