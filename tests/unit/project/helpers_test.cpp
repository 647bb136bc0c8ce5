/*
 * Checks the small rules behind the project commands: role and type names, arrears, number
 * parsing, recognising a missing project, switch times and the state reset on a switch. The last
 * tests decode project JSON strictly and build the detail and current outputs from it, where
 * several of those rules meet. An optional result that is empty, such as an undecided arrears
 * check, ends there as a key left out of the output.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "config/config.h"
#include "jsonv/json.h"
#include "project/billing.h"
#include "project/detail.h"
#include "project/records.h"
#include "project/switch.h"
#include "support/scoped_env.h"

namespace {

// The part after the last colon is kept, so "pm:project:manager" gives "manager". If nothing
// follows the colon, as in "project:", the text stays whole.
TEST(MapUserRole, Cases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"", ""},
               {"project:leader", "leader"},
               {"pm:project:manager", "manager"},
               {"analyst", "analyst"},
               {"project:", "project:"},
               {":x", "x"}};
  for (const auto& c : cases) EXPECT_EQ(project::MapUserRole(c.in), c.want) << c.in;
}

// A balance below the threshold is in arrears, and so is one of zero or less whatever the
// threshold: 0 against -5 is true. If either text is not a number, the answer is nullopt rather
// than false; a leading blank is enough for that, while "+5" and "1e3" are read.
TEST(BillingIsArrears, Cases) {
  struct Case {
    const char* balance;
    const char* threshold;
    std::optional<bool> want;
  } cases[] = {
      {"100", "200", true},     {"0", "-5", true},       {"-1", "-10", true},    {"50", "10", false},
      {"50.5", "50.4", false},  {"", "10", std::nullopt}, {"abc", "1", std::nullopt}, {"1", "x", std::nullopt},
      {"1e3", "999", false},    {" 5", "1", std::nullopt}, {"+5", "1", false},
  };
  for (const auto& c : cases) {
    project::BillingInfo b;
    b.Balance = c.balance;
    b.ArrearsThreshold = c.threshold;
    EXPECT_EQ(project::BillingIsArrears(&b), c.want) << c.balance << " / " << c.threshold;
  }
  EXPECT_EQ(project::BillingIsArrears(nullptr), std::nullopt);
}

// The whole text must be one integer with at most one sign. A value too large for 64 bits gives
// nullopt instead of being clamped.
TEST(ParseDecimalInt, Cases) {
  EXPECT_EQ(project::ParseDecimalInt("4"), 4);
  EXPECT_EQ(project::ParseDecimalInt("-3"), -3);
  EXPECT_EQ(project::ParseDecimalInt("+7"), 7);
  EXPECT_EQ(project::ParseDecimalInt("abc"), std::nullopt);
  EXPECT_EQ(project::ParseDecimalInt(""), std::nullopt);
  EXPECT_EQ(project::ParseDecimalInt("1.5"), std::nullopt);
  EXPECT_EQ(project::ParseDecimalInt("+-1"), std::nullopt);
  EXPECT_EQ(project::ParseDecimalInt("99999999999999999999"), std::nullopt);
}

TEST(ContainsNotFound, Cases) {
  EXPECT_TRUE(project::ContainsNotFound("项目不存在"));
  EXPECT_TRUE(project::ContainsNotFound("Project Not Found"));
  EXPECT_TRUE(project::ContainsNotFound("does NOT EXIST here"));
  EXPECT_FALSE(project::ContainsNotFound("permission denied"));
  EXPECT_FALSE(project::ContainsNotFound(""));
}

// Each error built here has the same code, so the verdict in the test below can come only from the
// details.
codes::CliError WithDetails(jsonv::Value d) { return codes::New(99999, std::move(d)); }

// A status of 404 is enough by itself, as an integer or a float. With another status or none, the
// text of api_msg decides. The "error" detail and the text of a plain error are not consulted, so
// "project not found" there gives false.
TEST(IsProjectNotFoundError, Cases) {
  auto obj = [](std::initializer_list<std::pair<const char*, jsonv::Value>> kv) {
    jsonv::Object o;
    for (const auto& [k, v] : kv) o.set(k, v);
    return jsonv::Value(o);
  };
  struct Case {
    const char* name;
    codes::Error err;
    bool want;
  } cases[] = {
      {"http 404 integer", WithDetails(obj({{"http_status", 404}, {"api_msg", ""}})), true},
      {"http 404 float", WithDetails(obj({{"http_status", 404.0}})), true},
      {"http 500 with not found message", WithDetails(obj({{"http_status", 500}, {"api_msg", "Not Found"}})), true},
      {"api message 项目不存在", WithDetails(obj({{"api_code", 1}, {"api_msg", "项目不存在"}})), true},
      {"other message", WithDetails(obj({{"api_msg", "denied"}})), false},
      {"error detail only", WithDetails(obj({{"error", "not found"}})), false},
      {"no details", codes::New(99999), false},
      {"plain error", codes::Error::Plain("project not found"), false},
      {"http 403", WithDetails(obj({{"http_status", 403}})), false},
  };
  for (const auto& c : cases) EXPECT_EQ(project::IsProjectNotFoundError(c.err), c.want) << c.name;
}

// A type without a name keeps its number in the text, as 7 does.
TEST(ProjectTypeName, Cases) {
  EXPECT_EQ(project::ProjectTypeName(4), "RVQ");
  EXPECT_EQ(project::ProjectTypeName(5), "远帆CRM");
  EXPECT_EQ(project::ProjectTypeName(99), "公共");
  EXPECT_EQ(project::ProjectTypeName(7), "Unknown(7)");
}

TEST(SwitchTime, UTCWholeSecondsAndLocalForm) {
  // The 999 milliseconds must be cut off; rounding would give 08:30:01.
  auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1782376200)) + std::chrono::milliseconds(999);
  EXPECT_EQ(project::SwitchTime(t), "2026-06-25T08:30:00Z");
  testsupport::ScopedTimeZone tz;
  EXPECT_EQ(project::FormatSwitchTime("2026-06-25T08:30:00Z"), "2026-06-25 16:30:00");
  EXPECT_EQ(project::FormatSwitchTime("2026-06-25T16:30:00+08:00"), "2026-06-25 16:30:00");
  EXPECT_EQ(project::FormatSwitchTime("yesterday"), "yesterday");
  EXPECT_EQ(project::FormatSwitchTime(""), "");
}

// The steps share one cfg and build on each other. The data directory goes back to "/Files" even
// when the project stays the same, while TerminalURL is cleared only on a change. The result tells
// whether a change cleared something, which the caller can warn about.
TEST(ApplyProjectSwitch, ResetsCwdAndContainerKeysOnChange) {
  config::Config cfg;
  cfg.CurrentProject = "P1";
  cfg.DataCwd = "/Files/x";
  cfg.TerminalURL = "https://t";
  EXPECT_FALSE(project::ApplyProjectSwitch(cfg, "P1"));  // same project: keys kept
  EXPECT_EQ(cfg.DataCwd, "/Files");
  EXPECT_EQ(cfg.TerminalURL, "https://t");
  EXPECT_TRUE(project::ApplyProjectSwitch(cfg, "P2"));
  EXPECT_EQ(cfg.CurrentProject, "P2");
  EXPECT_EQ(cfg.TerminalURL, "");
  cfg.CurrentProject.clear();
  EXPECT_FALSE(project::ApplyProjectSwitch(cfg, "P3"));  // nothing to clear: no warning
}

TEST(DecodeProjectPage, StrictTypesAndNumericID) {
  auto page = [](const char* text) { return project::DecodeProjectPage(*jsonv::Parse(text)); };
  auto ok = page(R"({"total":2,"records":[{"id":1871461072416366593,"code":"P1","status":1,"x":true},
                    {"id":"7","code":"P2","billingProject":{"billing":{"name":"G","balance":"1"}}}]})");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->Total, 2);
  // This id is above 2^53, so reading it through a double would alter its last digits. It has to
  // reach the string digit for digit.
  EXPECT_EQ(ok->Records[0].ID, "1871461072416366593");
  EXPECT_EQ(ok->Records[1].ID, "7");
  EXPECT_EQ(ok->Records[1].Billing->Billing->Name, "G");
  EXPECT_FALSE(page(R"({"records":[{"status":"1"}]})"));
  EXPECT_FALSE(page(R"({"records":[{"status":1.5}]})"));
  EXPECT_FALSE(page(R"({"records":[{"billingProject":{"billing":{"balance":5}}}]})"));
  EXPECT_FALSE(page(R"({"total":"3"})"));
  // A null page is accepted, while a wrong type in a single record fails the page.
  EXPECT_TRUE(page("null"));
}

// The JSON has no status, which is why the output shows 0 and enabled is false. The foreign code
// is trimmed, as3d of 0 becomes false, and a zone without a known name is shown as it is. A
// balance of 0 counts as arrears despite the threshold of -5.
TEST(BuildProjectDetailOutput, OptionalKeys) {
  auto d = project::DecodeProjectDetail(*jsonv::Parse(R"({"code":"P1","name":"N","type":7,"zone":"nowhere",
      "foreignCode":"  X1 ","projectExtra":{"as3d":0},"currentDomainUser":{"role":{"code":"project:manager","name":"经理"}},
      "billingProject":{"billing":{"name":"G","balance":"0","arrearsThreshold":"-5"}}})"));
  ASSERT_TRUE(d);
  auto out = jsonv::Write(project::BuildProjectDetailOutput(*d, "zh"));
  EXPECT_EQ(out,
            R"({"balance":"0","billing_group":"G","code":"P1","enabled":false,"foreign_code":"X1","is_3d":false,)"
            R"j("is_arrears":true,"name":"N","region":"nowhere","status":0,"type":"Unknown(7)","user_role":"经理"})j");
  // The role differs between the two outputs: the detail shows its name, "经理", and this one the
  // short form of its code, "project:manager".
  auto cur = jsonv::Write(project::BuildProjectCurrentOutput(*d, 3, "zh"));
  EXPECT_EQ(cur,
            R"({"billing_group":"G","current_project":"P1","failed_task_count":3,"is_arrears":true,)"
            R"("project_name":"N","region":"nowhere","user_role":"manager"})");
  // The same record is changed in place so that three optional keys drop out: a blank foreign
  // code, no extra data, and a balance that is not a number and so leaves arrears undecided.
  d->ForeignCode = "   ";
  d->Extra.reset();
  d->Billing->Billing->Balance = "x";
  auto less = project::BuildProjectDetailOutput(*d, "en").as_object();
  EXPECT_FALSE(less.contains("foreign_code"));
  EXPECT_FALSE(less.contains("is_3d"));
  EXPECT_FALSE(less.contains("is_arrears"));
}

}  // namespace
