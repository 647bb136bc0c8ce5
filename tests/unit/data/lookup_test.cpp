// Object and directory look-ups by path, and the zone of another project,
// against the fake platform.
#include <gtest/gtest.h>

#include "data/lookup.h"
#include "data_rig.h"
#include "jsonv/json.h"
#include "support/fake_platform.h"

namespace {

using fake::Answer;
constexpr const char* kQuery = "/api/data/file/meta/query";
constexpr const char* kDetail = "/api/project/vornProject/getDetailByCode";

// The error detail as compact JSON, so that comparisons cover key order as well as content.
std::string Details(const codes::CliError& e) { return jsonv::Write(e.data); }

// Both "" and "/" are refused before the client is used, whereas "/Files/" is a valid path to the
// root record.
TEST(LookupObjectByPath, EmptyPathsFailWithoutARequest) {
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  for (const char* p : {"", "/"}) {
    auto r = data::LookupObjectByPath(&rig.cfg, *rig.http, p, 10602);
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error().CliCode(), 10602);
    EXPECT_EQ(Details(r.error()), R"({"error":"empty path"})");
  }
  EXPECT_TRUE(fp.Requests().empty());
}

// Failures of the look-up come back under the code the caller passed, here 10702, even when the
// server answered 10301. The original meaning survives in the error text.
TEST(LookupObjectByPath, OutcomesTakeTheCallersCode) {
  struct Case {
    const char* name;
    const char* path;
    Answer answer;
    const char* details;  // "" for a found record
    // Start of the request body that must have been sent; "" accepts any body, as every string
    // starts with it.
    const char* body_prefix;
  } cases[] = {
      {"root with slash is the root record", "/Files/",
       Answer::Json(R"({"code":0,"data":{"records":[{"menuName":"Files","dataType":1}]}})"), "",
       R"({"projectId":"P1","zone":"cn-test","recursion":0,"searchName":"Files",)"},
      {"missing object keeps the 10301 text", "/Files/a/x.txt", Answer::Json(R"({"code":0,"data":{"records":[]}})"),
       R"({"error":"Query path not found: no file found at path: /Files/a/x.txt","path":"/Files/a/x.txt"})",
       R"({"projectId":"P1","zone":"cn-test","recursion":0,"menuPath":"/Files/a","searchName":"x.txt",)"},
      {"trailing slash is dropped from the path detail", "/Files/a/",
       Answer::Json(R"({"code":0,"data":{"records":[]}})"),
       R"({"error":"Query path not found: no file found at path: /Files/a","path":"/Files/a"})",
       R"({"projectId":"P1","zone":"cn-test","recursion":0,"menuPath":"/Files","searchName":"a",)"},
      {"server refusal", "/Files/b", Answer::Code(10301, "boom"),
       R"({"error":"Query path not found: boom","path":"/Files/b"})", ""},
      {"http failure", "/Files/b", Answer::Json("{}", 500), R"({"error":"Service error","path":"/Files/b"})", ""},
  };
  // A platform per case keeps its request log separate, so Requests()[0] belongs to the case at
  // hand.
  for (auto& c : cases) {
    fake::FakePlatform fp;
    fp.On("POST", kQuery, c.answer);
    datatest::DataRig rig(fp.BaseURL());
    auto r = data::LookupObjectByPath(&rig.cfg, *rig.http, c.path, 10702);
    // An empty details text marks the success case. Its record has only a menuName, and Name is
    // filled from that.
    if (std::string(c.details).empty()) {
      ASSERT_TRUE(r) << c.name << ": " << r.error().Error();
      EXPECT_EQ(r->Name, "Files") << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().CliCode(), 10702) << c.name;
      EXPECT_EQ(Details(r.error()), c.details) << c.name;
    }
    ASSERT_FALSE(fp.Requests().empty()) << c.name;
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // later fields of the body open.
    EXPECT_EQ(fp.Requests()[0].body.rfind(c.body_prefix, 0), 0u) << c.name << ": " << fp.Requests()[0].body;
  }
}

// P9 and zone-9 differ from the P1 and cn-test of the rig, so falling back to the configured
// values would show. They must reach the headers and the body alike.
TEST(LookupObjectByPathInProject, SendsTheAskedProjectAndZone) {
  fake::FakePlatform fp;
  // dataType is "1" because the call also insists on a directory; a file record would be refused
  // after the request.
  fp.On("POST", kQuery, Answer::Json(R"({"code":0,"data":{"records":[{"searchName":"d","dataType":"1"}]}})"));
  datatest::DataRig rig(fp.BaseURL());
  auto r = data::LookupDirectoryByPathInProject(&rig.cfg, *rig.http, "/Files/d", 10613, "P9", "zone-9");
  ASSERT_TRUE(r) << r.error().Error();
  auto req = fp.Requests().at(0);
  EXPECT_EQ(req.Header("X-Domain-Code"), "P9");
  EXPECT_EQ(req.Header("X-Zone"), "zone-9");
  EXPECT_EQ(req.body.rfind(R"({"projectId":"P9","zone":"zone-9",)", 0), 0u) << req.body;
}

// Only type 1, as number or string, passes; 2 and null are refused just like the file type 0.
TEST(LookupDirectoryByPath, AFileIsNotADirectory) {
  struct Case {
    const char* data_type;
    bool ok;
  } cases[] = {{"0", false}, {"1", true}, {"\"1\"", true}, {"2", false}, {"null", false}};
  for (const auto& c : cases) {
    fake::FakePlatform fp;
    // data_type is pasted in as raw JSON, so "\"1\"" arrives as a string, and null as a real null.
    fp.On("POST", kQuery,
          Answer::Json(std::string(R"({"code":0,"data":{"records":[{"searchName":"f","dataType":)") + c.data_type +
                       "}]}}"));
    datatest::DataRig rig(fp.BaseURL());
    auto r = data::LookupDirectoryByPath(&rig.cfg, *rig.http, "/Files/f/", 10301);
    EXPECT_EQ(r.has_value(), c.ok) << c.data_type;
    if (!r) {
      EXPECT_EQ(r.error().CliCode(), 10301);
      // The path as the caller gave it, trailing slash kept.
      EXPECT_EQ(Details(r.error()), R"({"error":"not a directory: /Files/f/","path":"/Files/f/"})");
    }
  }
}

// Asking for the current project hands back the given fallback as it is, even when empty: the
// first call returns "", not the zone of the session.
TEST(GetProjectZone, CurrentProjectNeedsNoRequest) {
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  auto z = data::GetProjectZone(&rig.cfg, *rig.http, "P1", "", 10606);
  ASSERT_TRUE(z);
  EXPECT_EQ(*z, "");
  // An empty project that equals an empty current project takes the same short way.
  rig.cfg.CurrentProject = "";
  auto empty = data::GetProjectZone(&rig.cfg, *rig.http, "", "fb", 10606);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "fb");
  // Checked after both calls, so neither of them may have contacted the platform.
  EXPECT_TRUE(fp.Requests().empty());
}

// The first non-empty value of zone, dataZone and projectZone wins and is not trimmed, so " z3 "
// keeps its blanks. Decoding comes before choosing: a number in dataZone fails the call even
// though zone already holds "z".
TEST(GetProjectZone, AnswersAndFailures) {
  struct Case {
    const char* name;
    Answer answer;
    const char* zone;     // expected zone, or nullptr for a failure
    const char* details;  // expected failure details
  } cases[] = {
      {"zone first", Answer::Json(R"({"code":0,"data":{"zone":"z1","dataZone":"z2"}})"), "z1", ""},
      {"dataZone when zone empty", Answer::Json(R"({"code":0,"data":{"zone":"","dataZone":"z2","projectZone":"z3"}})"),
       "z2", ""},
      {"projectZone last", Answer::Json(R"({"code":0,"data":{"projectZone":" z3 "}})"), " z3 ", ""},
      {"no zone", Answer::Json(R"({"code":0,"data":{"zone":""}})"), nullptr,
       R"({"error":"project zone not found","project":"P2"})"},
      {"no data", Answer::Json(R"({"code":0})"), nullptr, R"({"error":"project zone not found","project":"P2"})"},
      {"zone of the wrong kind", Answer::Json(R"({"code":0,"data":{"zone":"z","dataZone":5}})"), nullptr,
       R"({"error":"cannot unmarshal number into field dataZone of type string","project":"P2"})"},
      {"data not an object", Answer::Json(R"({"code":0,"data":[1]})"), nullptr,
       R"({"error":"cannot unmarshal array into project detail","project":"P2"})"},
      {"answer code of the project module", Answer::Code(40123, "nope"), nullptr,
       R"({"error":"Unknown project module error: nope","project":"P2"})"},
      {"forbidden", Answer::Json("{}", 403), nullptr, R"({"error":"Permission denied","project":"P2"})"},
  };
  for (auto& c : cases) {
    fake::FakePlatform fp;
    fp.On("GET", kDetail, c.answer);
    datatest::DataRig rig(fp.BaseURL());
    // The project differs from the current P1, which forces a request. The fallback is passed in
    // each case yet appears in no expected result: a missing zone is an error here.
    auto z = data::GetProjectZone(&rig.cfg, *rig.http, "P2", "fallback", 10606);
    if (c.zone) {
      ASSERT_TRUE(z) << c.name << ": " << z.error().Error();
      EXPECT_EQ(*z, c.zone) << c.name;
    } else {
      ASSERT_FALSE(z) << c.name;
      EXPECT_EQ(z.error().CliCode(), 10606) << c.name;
      EXPECT_EQ(Details(z.error()), c.details) << c.name;
    }
    auto req = fp.Requests().at(0);
    EXPECT_EQ(req.raw_query, "code=P2") << c.name;
    // The request runs in the domain of the current project P1, while the project asked about
    // travels only in the query string.
    EXPECT_EQ(req.Header("X-Domain-Code"), "P1") << c.name;
  }
}

}  // namespace
