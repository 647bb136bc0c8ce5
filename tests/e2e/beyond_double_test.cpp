// A number beyond the largest double (1e400) read into a field: a floating
// field refuses it as it refuses a value of another JSON type, with that
// field's own failure; no integer is made of it; a value kept as it came
// shows as it was written; input typed as JSON refuses it whole as the
// JSON reader words it. Never "Inf" on the screen, never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/analysis_fixture.h"
#include "e2e/terminal_fixture.h"
#include "e2e/workflow_detail_fixture.h"
#include "support/fake_assistant.h"
#include "upload_rig.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// "+Inf" and "-Inf" are how a floating number writes an infinity.
void NoInfinityShown(const testsupport::RunResult& r) {
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Inf"))) << r.out << r.err;
}

// ---------------------------------------------------------------- analysis consume

class ConsumeChart : public analysistest::AnalysisE2E {};

// A chart point is a floating field: the answer is refused as one holding a
// text there is, under the command's own code.
TEST_F(ConsumeChart, PointRefused) {
  for (const char* point : {"1e400", "-1e400", "1" "000000000000000000000000000000000000000000000000000000000000000000000"
                                                  "000000000000000000000000000000000000000000000000000000000000000000000"
                                                  "000000000000000000000000000000000000000000000000000000000000000000000"
                                                  "000000000000000000000000000000000000000000000000000000000000000000000"
                                                  "000000000000000000000000000000000000000000000000000000000000000000000"}) {
    SCOPED_TRACE(point);
    fp.Reset();
    fp.On("POST", std::string(analysistest::kSamples) + "cpuInfo/9",
          fake::Answer::Json(std::string(R"({"code":0,"data":{"values":[[0,10],[1,)") + point + "]]}}"));
    auto r = env.Run({"analysis", "consume", "9"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("Error: Task log query failed: unmarshal cpu info: cannot unmarshal number into "
                                 "field values of type float64"));
    NoInfinityShown(r);
    auto json = env.Run({"analysis", "consume", "9", "--output", "json"});
    EXPECT_EQ(json.exit_code, 1);
    EXPECT_THAT(json.out, HasSubstr(R"("business_code": 81301)"));
    NoInfinityShown(json);
  }
}

// ---------------------------------------------------------------- workflow prices

class WorkflowPrice : public wdltest::WorkflowDetail {};

// A tier's discount or end is read as a floating number: the tiers do not
// decode, which leaves a subscription without tiers (its price line). A
// price given as such a number is no price.
TEST_F(WorkflowPrice, TiersRefused) {
  struct Case {
    const char* what;
    const char* rules;
  } cases[] = {
      {"discount", R"([{"start":1,"end":10,"discount":9},{"start":11,"discount":1e400}])"},
      {"end", R"([{"start":1,"end":-1e400,"discount":9},{"start":11,"discount":8}])"},
      {"inside a discount", R"([{"start":1,"discount":[8,1e400]}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fp.Reset();
    Perm(true);
    Detail("Sub", R"({"code":0,"data":{"name":"Sub","id":"w2","billing_type":40101,"user_name":"amy"}})");
    Get("/api/billing/vornDiscount/listRecord", {}, std::string(R"({"code":0,"data":[{"price":"100","rules":)") +
                                                        c.rules + "}]}");
    auto table = env.Run({"workflow", "info", "-n", "Sub"});
    ASSERT_EQ(table.exit_code, 0) << table.err;
    EXPECT_THAT(table.out, HasSubstr("流程价格：free\n"));
    EXPECT_THAT(table.out, Not(HasSubstr("折")));
    NoInfinityShown(table);
    auto json = env.Run({"workflow", "info", "-n", "Sub", "--output", "json"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(Data(json).substr(Data(json).find("\"pricing\"")),
              R"("pricing":{"billing_type":40101,"price":"free","mode":"subscription_gradient"}})");
  }
}

// The same in the plan of a public subscription; a public price given as
// such a number is no price.
TEST_F(WorkflowPrice, PublicPlanAndPrice) {
  Search("Pub", R"([{"name":"Pub","oid":"o1"}])");
  PublicDetail("o1", R"({"code":0,"data":{"item":{"appName":"Pub","oid":"o1",)"
                     R"("subPlan":"{\"single_use_fee\":\"100\",\"discount_rules\":[{\"start\":1,\"discount\":1e400}]}"},)"
                     R"("raw":{"id":"r1","billing_type":40101}}})");
  auto sub = env.Run({"workflow", "info", "-p", "-n", "Pub", "--output", "json"});
  ASSERT_EQ(sub.exit_code, 0) << sub.err;
  EXPECT_THAT(Data(sub), HasSubstr(R"("pricing":{"billing_type":40101,"price":"free","mode":"subscription_gradient"})"));
  NoInfinityShown(sub);

  Public("Fix", "o2", R"(,"originalPrice":1e400)", R"(,"billing_type":40102)");
  auto r = env.Run({"workflow", "info", "-p", "-n", "Fix", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(Data(r), HasSubstr(R"("pricing":{"billing_type":40102,"price":"","mode":"fixed"})"));
  NoInfinityShown(r);
}

// A value kept as it came (the version or the billing type, of any JSON
// type) shows as it was received in the table, and goes out as that text in
// JSON and NDJSON alike.
TEST_F(WorkflowPrice, VersionKeptAsWritten) {
  for (const char* n : {"-1e400", "1e400"}) {
    SCOPED_TRACE(n);
    fp.Reset();
    Perm(true);
    Detail("V", std::string(R"({"code":0,"data":{"name":"V","id":"w3","user_name":"amy","version":)") + n +
                    R"(,"billing_type":)" + n + "}}");
    // Such a billing type is no number: a fixed price, looked up under 0.
    Get("/api/billing/vornSpecification/listRecord", {}, R"({"code":0,"data":[]})");
    auto table = env.Run({"workflow", "info", "-n", "V"});
    ASSERT_EQ(table.exit_code, 0) << table.err;
    EXPECT_THAT(table.out, HasSubstr(std::string("工作流版本：") + n + "\n"));
    NoInfinityShown(table);
    auto json = env.Run({"workflow", "info", "-n", "V", "--output", "json"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_THAT(json.out, HasSubstr(std::string("\"version\": ") + n + ",\n"));
    EXPECT_THAT(json.out, HasSubstr(std::string("\"billing_type\": ") + n + ",\n"));
    NoInfinityShown(json);
    auto ndjson = env.Run({"workflow", "info", "-n", "V", "--output", "ndjson"});
    ASSERT_EQ(ndjson.exit_code, 0) << ndjson.err;
    EXPECT_THAT(ndjson.out, HasSubstr(std::string(R"("version":)") + n + ","));
    EXPECT_THAT(ndjson.out, HasSubstr(std::string(R"("pricing":{"billing_type":)") + n + ","));
    EXPECT_THAT(ndjson.out, HasSubstr(R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})"));
    NoInfinityShown(ndjson);
  }
}

// ---------------------------------------------------------------- upload rows

// rowNum counts only when it is a number that makes a whole number: such a
// number is none, and the refused row is counted by its place.
TEST(BeyondDoubleUploadRows, RowNumberIgnored) {
  uploadtest::Rig rig;
  rig.Balance();
  rig.RawDataDir();
  rig.fp.On("POST", transfer::kUploadOtherPath,
            fake::Answer::Json(R"({"code":0,"data":[{"tipsMap":{"path":"bad"},"rowNum":1e400,"filePath":"/x/a.fq"}]})"));
  auto r = rig.Upload({"--cluster-mode", "other", "--path", "/x/a.fq", "--target", "/Files/RawData"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(uploadtest::W(datatest::Json(r.out).get("data")->get("failed_items")),
            R"([{"business_code":10013,"file_path":"/x/a.fq","hint":"请检查表格表头、必填字段、字段格式和字段值域",)"
            R"("item_index":1,"message":"bad"}])");
  NoInfinityShown(r);
}

// ---------------------------------------------------------------- token claims, assistant answers

// An id claim of the access token given as such a number is no id (a
// claim nothing reads fails nothing); a value of the assistant's answer
// kept as text shows as it was written.
TEST(BeyondDoubleTerminal, IdClaimAndAnswerTexts) {
  struct Case {
    const char* what;
    const char* token;
    const char* user_id;  // sent to the assistant; none when the id stays unknown
  } cases[] = {
      // {"userId":1e400}
      {"the id claim", "eyJhbGciOiJub25lIn0.eyJ1c2VySWQiOjFlNDAwfQ.sig", nullptr},
      // {"userId":10304,"exp":1e400}
      {"a claim not read", "eyJhbGciOiJub25lIn0.eyJ1c2VySWQiOjEwMzA0LCJleHAiOjFlNDAwfQ.sig", "10304"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    terminaltest::Session s;
    s.Config("user_id: \"\"\n", true, c.token);
    s.fa.On(fake::AssistantCall::ResourceCfg, fake::AssistantOk(R"([{"id":1e400,"model_value":-1e400}])"));
    auto r = s.Run({"terminal", "ls-resource", "--output", "json"});
    NoInfinityShown(r);
    if (c.user_id == nullptr) {
      EXPECT_EQ(r.exit_code, 2);
      EXPECT_EQ(terminaltest::BusinessCode(r), 83011);
      EXPECT_TRUE(s.fa.Calls().empty());
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(terminaltest::DataJSON(r), R"([{"id":"1e400","model_value":"-1e400"}])");
    ASSERT_EQ(s.fa.Calls().size(), 1u);
    EXPECT_EQ(s.fa.Calls()[0].user_id, c.user_id);
  }
}

// ---------------------------------------------------------------- --json input

// Numbers of --json input become floating numbers: one beyond the largest
// double fails the input as the JSON reader words it, as it always has; one
// nearer to zero than the smallest double reads as zero.
TEST(BeyondDoubleJsonInput, Refused) {
  testsupport::VornEnv env;
  env.WriteConfig("history_enabled: false\nlang: zh\n");
  const std::string digits = "1" + std::string(400, '0');
  for (const std::string& n : {std::string("1e400"), std::string("-1.5E+309"), digits}) {
    SCOPED_TRACE(n);
    auto r = env.Run({"config", "language", "--json", R"({"language":"en","x":)" + n + "}", "--output", "json"});
    EXPECT_EQ(r.exit_code, 7);
    auto out = jsonv::Parse(r.out);
    ASSERT_TRUE(out) << r.out;
    EXPECT_EQ(out->get("data")->get("error")->as_string(),
              "failed to parse JSON input: invalid JSON input: [json.exception.out_of_range.406] number overflow "
              "parsing '" + n + "'");
    EXPECT_EQ(out->get("error")->get("detail")->get("business_code")->number(), 2);
    EXPECT_THAT(env.ReadConfig(), Not(HasSubstr("lang: en")));
  }
  auto r = env.Run({"config", "language", "--json", R"({"language":"en","x":1e-400})"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(env.ReadConfig(), HasSubstr("lang: en"));
}

}  // namespace
