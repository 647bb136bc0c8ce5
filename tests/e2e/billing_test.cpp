/*
 * Runs `billing ls` as a user would, against a fake platform with canned JSON, and checks the
 * output, the exit code and the requests that arrived. The command first fetches the groups, then
 * posts the creator ids that lack a name to the user service and merges the answer into the rows.
 * The routes and the sample list are shared, but sessions are not; Config() comes before Run(),
 * and routes are registered before the run that needs them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "project_fixture.h"

namespace {

using projecttest::Data;
using projecttest::Ok;
using testing::HasSubstr;

constexpr const char* kGroups = "/api/billing/vornBilling/listByUser";
constexpr const char* kUsers = "/api/user/vornUser/getUserMapping";

// The rows are picked for their differences: BG1 brings its creator's name along, BG2 and BG3
// share u2 without a name, and BG4 has an empty name, which counts as none. Status 7 has no label,
// and "2026-1" is shorter than a full date.
constexpr const char* kList = R"([
    {"name":"Research Lab","code":"BG1","status":1,"createBy":"u1","createTime":"2026-01-02 03:04:05",
     "createByUser":{"username":"alice"}},
    {"name":"ops","code":"BG2","status":7,"createBy":"u2","createTime":"2026-1"},
    {"name":"research-x","code":"BG3","status":3,"createBy":"u2","createTime":"2026-03-04T00:00:00Z"},
    {"name":"Cold","code":"BG4","status":5,"createBy":"u3","createByUser":{"username":""}}])";

// Gives one line per row, with the fields in the order of the key list and "|" between them. A row
// must hold the four keys as text, since the result of get() is dereferenced directly.
std::string Rows(const jsonv::Value& data) {
  std::string out;
  for (const auto& row : data.as_array()) {
    for (const char* k : {"billing_group", "status", "creator", "create_date"}) {
      out += row.get(k)->as_string() + (std::string(k) == "create_date" ? "\n" : "|");
    }
  }
  return out;
}

TEST(BillingList, RowsWithMappedCreators) {
  projecttest::Session s;
  s.Config();
  s.fp.On("GET", kGroups, fake::Answer::Json(Ok(kList)));
  s.fp.On("POST", kUsers, fake::Answer::Json(Ok(R"({"u2":{"username":"bob"},"u9":{"username":"nobody"}})")));
  auto r = s.Run({"billing", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  jsonv::Value data = Data(r.out);
  // Status 1 reads normal, 3 arrears and 5 data_cleaned, while 7 has no label and becomes
  // unknown_7. Dates keep at most their first ten characters, so "2026-1" passes whole and a
  // missing createTime gives an empty field.
  EXPECT_EQ(Rows(data),
            "Research Lab|normal|alice|2026-01-02\n"
            "ops|unknown_7|bob|2026-1\n"
            "research-x|arrears|bob|2026-03-04\n"
            "Cold|data_cleaned|u3|\n");  // u3 is not in the mapping: the id stays
  // The wanted order is that of the table columns, not the alphabet; the ndjson lines in
  // TableAndNDJSON do sort their keys.
  EXPECT_EQ(projecttest::Keys(data.as_array()[0]), (std::vector<std::string>{"billing_group", "status", "creator",
                                                                              "create_date"}));
  auto groups = s.fp.Requests(kGroups);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(projecttest::Q(groups[0], "sources"), "1,99");
  EXPECT_FALSE(groups[0].HasHeader("X-Domain-Type"));
  auto users = s.fp.Requests(kUsers);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].body, R"(["u2","u3"])");  // each id once; alice's group needs no look-up
  EXPECT_THAT(r.out, testing::Not(HasSubstr("\"page\"")));
}

// Names are an extra: whether the user service fails by HTTP status, sends a list where an object
// belongs or refuses with a business code, the listing succeeds and shows u2 in place of bob.
// alice stays, as her name came with the group.
TEST(BillingList, UserServiceFailureShowsIds) {
  for (auto answer : {fake::Answer::Json(R"({"code":500,"msg":"boom"})", 500), fake::Answer::Json(Ok("[1,2]")),
                      fake::Answer::Code(60001, "denied")}) {
    projecttest::Session s;
    s.Config();
    s.fp.On("GET", kGroups, fake::Answer::Json(Ok(kList)));
    s.fp.On("POST", kUsers, answer);
    auto r = s.Run({"billing", "ls", "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::string rows = Rows(Data(r.out));
    EXPECT_THAT(rows, HasSubstr("ops|unknown_7|u2|")) << rows;
    EXPECT_THAT(rows, HasSubstr("Research Lab|normal|alice|")) << rows;
  }
}

// The filter ignores case and matches a part of the name, so RESEARCH finds both "Research Lab"
// and "research-x". A name of blanks filters nothing, and no match is an empty list with exit code
// 0.
TEST(BillingList, NameFilter) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"--name", "RESEARCH"}, "Research Lab\nresearch-x\n"},
      {{"--name", "   "}, "Research Lab\nops\nresearch-x\nCold\n"},
      {{"--json", R"({"name":"lab"})"}, "Research Lab\n"},
      {{"--json", R"({"name":7})"}, "Research Lab\nops\nresearch-x\nCold\n"},  // not a text: no filter
      {{"--json", R"({"name":"ops"})", "--name", "cold"}, "Cold\n"},           // the flag wins
      {{"list", "--name", "nothing"}, ""},
  };
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config();
    s.fp.On("GET", kGroups, fake::Answer::Json(Ok(kList)));
    s.fp.On("POST", kUsers, fake::Answer::Json(Ok("{}")));
    std::vector<std::string> args = {"billing"};
    // A case that starts with "list" brings its own subcommand, which checks the longer name of
    // ls.
    if (c.args[0] != "list") args.push_back("ls");
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--output", "json"});
    auto r = s.Run(args);
    ASSERT_EQ(r.exit_code, 0) << testing::PrintToString(c.args) << r.out << r.err;
    std::string names;
    const jsonv::Value data = Data(r.out);
    for (const auto& row : data.as_array()) names += row.get("billing_group")->as_string() + "\n";
    EXPECT_EQ(names, c.want) << testing::PrintToString(c.args);
  }
}

TEST(BillingList, TableAndNDJSON) {
  projecttest::Session s;
  s.Config();
  s.fp.On("GET", kGroups, fake::Answer::Json(Ok(kList)));
  s.fp.On("POST", kUsers, fake::Answer::Json(Ok(R"({"u2":{"username":"bob"}})")));
  auto r = s.Run({"billing", "ls", "--name", "research"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Compared whole, borders included: a column is one wider than its longest cell, so STATUS takes
  // eight characters because of "arrears".
  EXPECT_EQ(r.out,
            "+--------------+--------+--------+--------------+\n"
            "|BILLING GROUP |STATUS  |CREATOR |CREATION DATE |\n"
            "+--------------+--------+--------+--------------+\n"
            "|Research Lab  |normal  |alice   |2026-01-02    |\n"
            "|research-x    |arrears |bob     |2026-03-04    |\n"
            "+--------------+--------+--------+--------------+\n");

  auto nd = s.Run({"billing", "ls", "--name", "research", "--output", "ndjson"});
  ASSERT_EQ(nd.exit_code, 0) << nd.out << nd.err;
  std::vector<std::string> lines;
  std::stringstream ss(nd.out);
  for (std::string line; std::getline(ss, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << nd.out;
  EXPECT_THAT(lines[0], HasSubstr(R"("data":{"billing_group":"Research Lab","create_date":"2026-01-02","creator":"alice","status":"normal"})"));
  EXPECT_EQ(lines[2], R"({"status":"end","summary":{"failed":0,"success":2,"total":2}})");
}

TEST(BillingList, EmptyForms) {
  for (const char* data : {"[]", "null"}) {
    projecttest::Session s;
    s.Config();
    s.fp.On("GET", kGroups, fake::Answer::Json(Ok(data)));
    auto table = s.Run({"billing", "ls"});
    ASSERT_EQ(table.exit_code, 0) << table.out << table.err;
    EXPECT_EQ(table.out, "（无计费组数据）\n");
    auto json = s.Run({"billing", "ls", "--output", "json"});
    ASSERT_EQ(json.exit_code, 0) << json.out << json.err;
    // The JSON form has an empty array even when the platform sent null.
    EXPECT_THAT(json.out, HasSubstr("\"data\": [],"));
    EXPECT_EQ(s.fp.Count("POST", kUsers), 0u);
  }
}

// Each case sets one cause of failure and wants its exit code and a piece of the JSON output. A
// status sent as text instead of a number cannot be decoded and exits with 1, whereas bad input
// exits with 7.
TEST(BillingList, Failures) {
  struct Case {
    const char* name;
    bool logged_in;
    std::vector<std::string> args;
    fake::Answer answer;
    int exit_code;
    std::string want;  // in the JSON output
  } cases[] = {
      {"not logged in", false, {}, fake::Answer::Json(Ok("[]")), 3, R"("business_code": 82002)"},
      {"undecodable", true, {}, fake::Answer::Json(Ok(R"([{"status":"1"}])")), 1,
       R"("error": "unmarshal billing groups: )"},
      {"bad json input", true, {"--json", "{"}, fake::Answer::Json(Ok("[]")), 7,
       R"("error": "failed to parse JSON input: )"},
      {"unknown answer code", true, {}, fake::Answer::Code(777, "nope"), 7, R"("business_code": 82099)"},
  };
  for (auto& c : cases) {
    projecttest::Session s;
    s.Config("", c.logged_in);
    s.fp.On("GET", kGroups, c.answer);
    std::vector<std::string> args = {"billing", "ls", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name;
    // The login check comes before any network use, so the registered route stays untouched.
    if (!c.logged_in) {
      EXPECT_EQ(s.fp.Requests().size(), 0u);
    }
  }
}

// The filter has no short form: -n fails while the arguments are read, before a request is made.
TEST(BillingList, ShortNameFlagIsRefused) {
  projecttest::Session s;
  s.Config();
  auto r = s.Run({"billing", "ls", "-n", "x"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: "));
  EXPECT_EQ(s.fp.Requests().size(), 0u);
}

}  // namespace
