/*
 * Pins down how numbers become error rows and how rows become text for the user. A CLI code goes
 * through New, a server's API code with a module name through MapAPI, and an HTTP status through
 * MapHTTP; the last two yield a row, which NewFromEntry can turn into an error. The error joins
 * its row with optional details to give a message and a hint in English or Chinese. The expected
 * values come from rows of the registry, so changing such a row means changing the tables here
 * too.
 */
#include <gtest/gtest.h>

#include "codes/cli_error.h"
#include "jsonv/json.h"

namespace {

using jsonv::Object;
using jsonv::Value;

// Builds details as a Map, whose members are written in key order, so the order in the braces does
// not matter.
Value Details(std::initializer_list<std::pair<const char*, Value>> members) {
  Object m = Object::Map();
  for (const auto& [k, v] : members) m.set(k, v);
  return m;
}

// One number can be both an API code and no CLI code: 10001 finds its row, which carries API code
// 5001, but New(5001) finds none and takes the system row.
TEST(New, SearchesByCliCode) {
  struct Case {
    int code;
    int cli, api, exit;
    const char* type;
    bool retryable;
    const char* msg_en;
  } cases[] = {
      {10001, 10001, 5001, 5, "resource_not_found", false, "Source file or directory not found"},
      {60098, 60098, 401, 3, "auth_failed", false, "Not logged in"},
      {11205, 11205, 1504, 7, "service_error", true, "Table list query failed"},
      {30005, 30005, 30005, 3, "resource_protected", false, "Cannot delete protected workflow"},
      // API codes of renumbered rows, fallback codes and codes without a row
      // take the system row under their own number.
      {5001, 5001, 0, 7, "service_error", true, "Internal system error"},
      {401, 401, 0, 7, "service_error", true, "Internal system error"},
      {30099, 30099, 0, 7, "service_error", true, "Internal system error"},
      {99999, 99999, 0, 7, "service_error", true, "Internal system error"},
      {2, 2, 0, 7, "service_error", true, "Internal system error"},
      {80002, 80002, 0, 7, "service_error", true, "Internal system error"},
  };
  for (const auto& c : cases) {
    codes::CliError e = codes::New(c.code);
    // The number asked for is kept even when the system row stands in: New(401) reports 401, yet
    // exits with 7 and not with the 3 of the login row.
    EXPECT_EQ(e.CliCode(), c.cli) << c.code;
    EXPECT_EQ(e.entry.api_code, c.api) << c.code;
    EXPECT_EQ(e.ExitCode(), c.exit) << c.code;
    EXPECT_EQ(e.entry.type, c.type) << c.code;
    EXPECT_EQ(e.entry.retryable, c.retryable) << c.code;
    EXPECT_EQ(e.Msg("en"), c.msg_en) << c.code;
    // Without details the data is null rather than an empty object.
    EXPECT_TRUE(e.data.is_null()) << c.code;
  }
  EXPECT_EQ(codes::New(30099).Msg("zh"), "系统内部错误");
}

TEST(New, DetailsAreWrittenAsAMap) {
  // Built in the order a command thought of them; written in ascending byte
  // order of the keys, whichever constructor made the error. Nested records
  // keep their own order.
  Object inner = Object::Record();
  // "z" goes in before "a" on purpose: a Record keeps this order, so the nested item shows that
  // sorting stops at the top level.
  inner.set("z", 1);
  inner.set("a", 2);
  Object details = Object::Record();
  details.set("language", "fr");
  details.set("detail_message_zh", "zh");
  details.set("detail_message_en", "en");
  details.set("failed_items", Value(jsonv::Array{Value(inner)}));
  const std::string want =
      R"({"detail_message_en":"en","detail_message_zh":"zh","failed_items":[{"z":1,"a":2}],"language":"fr"})";
  // The three calls cover a code given to New, code 2, which takes the system row, and a row
  // passed in ready-made; the details must come out the same.
  EXPECT_EQ(jsonv::Write(codes::New(90002, details).data), want);
  EXPECT_EQ(jsonv::Write(codes::New(2, details).data), want);
  EXPECT_EQ(jsonv::Write(codes::NewFromEntry(codes::MapHTTP(0), details).data), want);
}

TEST(New, CodeTwoWithErrorDetail) {
  // Code 2 has no row, so the message, hint and exit code are the system row's, and the detail
  // follows the message after a colon.
  codes::CliError e = codes::New(2, codes::ErrorDetail("bad json"));
  EXPECT_EQ(e.Error(), "Internal system error: bad json");
  EXPECT_EQ(e.LocalizedError("zh"), "系统内部错误: bad json");
  EXPECT_EQ(e.CliCode(), 2);
  EXPECT_EQ(e.Hint("en"), "Retry or contact support");
  EXPECT_EQ(e.ExitCode(), 7);
  // Wrapped in the general error type it still counts as a CLI error, and Text gives the same
  // words as the English form.
  codes::Error err(e);
  EXPECT_TRUE(err.is_cli());
  EXPECT_EQ(err.Text(), "Internal system error: bad json");
}

TEST(NewFromEntry, KeepsTheRowUnchanged) {
  codes::Entry row = codes::MapHTTP(404);
  // The row is taken as given, not looked up again by its code: 99999 would lead to "Internal
  // system error", but the text stays "HTTP 404 error".
  codes::CliError e = codes::NewFromEntry(row, Details({{"http_status", 404}}));
  EXPECT_EQ(e.entry.msg_en, "HTTP 404 error");
  EXPECT_EQ(e.CliCode(), 99999);
  EXPECT_EQ(e.data, Details({{"http_status", 404}}));
  // The details hold neither "api_msg" nor "error", so nothing is added to the message.
  EXPECT_EQ(e.Error(), "HTTP 404 error");
}

// A known API code decides alone: 5001 gives 10001 whatever the module. An unknown one, 31234,
// takes the module's fallback row, 30099 for workflow or 60099 for auth. With an empty or unknown
// module it ends at 99999; names are matched by case, so "WORKFLOW" is unknown.
TEST(MapAPI, RegistryThenModuleFallbackThenSystem) {
  struct Case {
    int api;
    const char* module;
    int cli, exit;
    const char* type;
    bool retryable;
    const char* msg_en;
  } cases[] = {
      {5001, "data", 10001, 5, "resource_not_found", false, "Source file or directory not found"},
      {5001, "workflow", 10001, 5, "resource_not_found", false, "Source file or directory not found"},
      {5001, "", 10001, 5, "resource_not_found", false, "Source file or directory not found"},
      {401, "project", 60098, 3, "auth_failed", false, "Not logged in"},
      {10609, "data", 10609, 8, "network_timeout", true, "Network request timed out"},
      {31234, "workflow", 30099, 7, "service_error", true, "Unknown workflow module error"},
      {31234, "auth", 60099, 3, "auth_failed", false, "Unknown auth module error"},
      {31234, "terminal", 83099, 7, "service_error", true, "Unknown terminal module error"},
      {31234, "", 99999, 7, "service_error", true, "Internal system error"},
      {31234, "nonsense", 99999, 7, "service_error", true, "Internal system error"},
      {31234, "WORKFLOW", 99999, 7, "service_error", true, "Internal system error"},
  };
  for (const auto& c : cases) {
    codes::Entry e = codes::MapAPI(c.api, c.module);
    std::string where = std::to_string(c.api) + "/" + c.module;
    // The returned row carries the API code that was asked for, also when it comes from a
    // fallback, so the server's number is not lost.
    EXPECT_EQ(e.api_code, c.api) << where;
    EXPECT_EQ(e.cli_code, c.cli) << where;
    EXPECT_EQ(e.exit_code, c.exit) << where;
    EXPECT_EQ(e.type, c.type) << where;
    EXPECT_EQ(e.retryable, c.retryable) << where;
    EXPECT_EQ(e.msg_en, c.msg_en) << where;
  }
  // The stored fallback row keeps API code 0.
  EXPECT_EQ(codes::FallbackRow("workflow")->api_code, 0);
}

// Status 0 stands for a request that got no answer and has its own exit code 8. 401 and 403 have
// rows of their own, the 5xx rows share one text, and the others shown, 302 included, put the
// number into the message. 499 and 500 mark the border between the last two groups.
TEST(MapHTTP, Rows) {
  struct Case {
    int status;
    int cli, exit;
    const char* type;
    bool retryable;
    const char* msg_en;
    const char* msg_zh;
    const char* hint_en;
    const char* hint_zh;
  } cases[] = {
      {0, 99999, 8, "network_timeout", true, "Network timeout or connection failed", "网络超时或连接失败",
       "Check network and retry", "请检查网络后重试"},
      {302, 99999, 7, "service_error", true, "HTTP 302 error", "HTTP 302 错误", "Retry", "请重试"},
      {401, 60099, 3, "auth_failed", false, "Not logged in", "用户未登录", "Run vorn auth login first",
       "请先执行 vorn auth login 登录"},
      {403, 99999, 4, "permission_denied", false, "Permission denied", "权限不足", "Check permissions", "请确认权限"},
      {404, 99999, 7, "service_error", true, "HTTP 404 error", "HTTP 404 错误", "Retry", "请重试"},
      {499, 99999, 7, "service_error", true, "HTTP 499 error", "HTTP 499 错误", "Retry", "请重试"},
      {500, 99999, 7, "service_error", true, "Service error", "服务异常", "Retry later", "请稍后重试"},
      {503, 99999, 7, "service_error", true, "Service error", "服务异常", "Retry later", "请稍后重试"},
  };
  for (const auto& c : cases) {
    codes::Entry e = codes::MapHTTP(c.status);
    // An HTTP status is not an API code, so that field stays 0.
    EXPECT_EQ(e.api_code, 0) << c.status;
    EXPECT_EQ(e.cli_code, c.cli) << c.status;
    EXPECT_EQ(e.exit_code, c.exit) << c.status;
    EXPECT_EQ(e.type, c.type) << c.status;
    EXPECT_EQ(e.retryable, c.retryable) << c.status;
    EXPECT_EQ(e.msg_en, c.msg_en) << c.status;
    EXPECT_EQ(e.msg_zh, c.msg_zh) << c.status;
    EXPECT_EQ(e.hint_en, c.hint_en) << c.status;
    EXPECT_EQ(e.hint_zh, c.hint_zh) << c.status;
  }
}

// A non-empty text under "api_msg" is appended first, then one under "error". A number, a boolean
// or an empty string counts as absent, so api_msg 12 with error "boom" ends in ": boom". Details
// that are a bare text or a list add nothing. Languages are matched exactly: "ZH" and an empty one
// give English.
TEST(CliError, LocalizedError) {
  // Made as a Record where Details gives a Map, to show that the lookup does not depend on the
  // kind of object.
  Object record = Object::Record();
  record.set("error", "disk full");
  struct Case {
    const char* name;
    Value data;
    const char* lang;
    const char* want;
  } cases[] = {
      {"no details", Value(), "en", "Source file or directory not found"},
      {"no details zh", Value(), "zh", "源文件或目录不存在"},
      {"error only", Details({{"error", "boom"}}), "en", "Source file or directory not found: boom"},
      {"empty api_msg, error", Details({{"api_msg", ""}, {"error", "boom"}}), "en",
       "Source file or directory not found: boom"},
      {"api_msg wins", Details({{"api_msg", "srv says"}, {"error", "boom"}}), "zh", "源文件或目录不存在: srv says"},
      {"numeric api_msg is absent", Details({{"api_msg", 12}, {"error", "boom"}}), "en",
       "Source file or directory not found: boom"},
      {"both empty", Details({{"api_msg", ""}, {"error", ""}}), "en", "Source file or directory not found"},
      {"non-text error", Details({{"error", true}}), "en", "Source file or directory not found"},
      {"record details", Value(record), "en", "Source file or directory not found: disk full"},
      {"text details", Value("boom"), "en", "Source file or directory not found"},
      {"list details", Value(jsonv::Array{Value("boom")}), "en", "Source file or directory not found"},
      {"ZH capitals", Value(), "ZH", "Source file or directory not found"},
      {"empty lang", Value(), "", "Source file or directory not found"},
  };
  for (const auto& c : cases) {
    codes::CliError e = codes::New(10001, c.data);
    EXPECT_EQ(e.LocalizedError(c.lang), c.want) << c.name;
  }
  // Error is the English form, with the detail appended in the same way.
  EXPECT_EQ(codes::New(10001, Details({{"error", "x"}})).Error(), "Source file or directory not found: x");
}

// The first non-empty text wins: detail_hint for the language, then detail_message for the
// language, then the row's hint. With an empty detail_hint_en and "the message" under
// detail_message_en, the hint is "the message". Details in one language are not used for the
// other, and a plain "hint" key is ignored.
TEST(CliError, Hint) {
  struct Case {
    const char* name;
    Value data;
    const char* lang;
    const char* want;
  } cases[] = {
      {"row hint en", Value(), "en", "Check --source path"},
      {"row hint zh", Value(), "zh", "请检查 --source 路径是否正确"},
      {"ZH capitals are English", Value(), "ZH", "Check --source path"},
      {"detail_message_zh beats row hint", Details({{"detail_message_zh", "换个路径"}}), "zh", "换个路径"},
      {"detail_message_zh not used for en", Details({{"detail_message_zh", "换个路径"}}), "en", "Check --source path"},
      {"detail_hint beats detail_message",
       Details({{"detail_hint_en", "the hint"}, {"detail_message_en", "the message"}}), "en", "the hint"},
      {"empty detail_hint falls to message", Details({{"detail_hint_en", ""}, {"detail_message_en", "the message"}}),
       "en", "the message"},
      {"non-text detail_hint ignored", Details({{"detail_hint_zh", 5}}), "zh", "请检查 --source 路径是否正确"},
      {"hint key is not read", Details({{"hint", "only in details"}}), "zh", "请检查 --source 路径是否正确"},
      {"hint key is not read en", Details({{"hint", "only in details"}}), "en", "Check --source path"},
  };
  for (const auto& c : cases) {
    codes::CliError e = codes::New(10001, c.data);
    EXPECT_EQ(e.Hint(c.lang), c.want) << c.name;
    // Both accessors must agree on these rows.
    EXPECT_EQ(e.HintText(c.lang), c.want) << c.name;
  }
}

TEST(CliError, TextFallbacksOfAnOwnRow) {
  // Starts with no message in either language, so Msg has to fall back to the type, "conflict".
  codes::Entry row;
  row.type = "conflict";
  row.exit_code = 1;
  row.hint_en = "english hint";
  codes::CliError e = codes::NewFromEntry(row);
  EXPECT_EQ(e.Msg("zh"), "conflict");
  EXPECT_EQ(e.Msg("en"), "conflict");
  EXPECT_EQ(e.Hint("zh"), "english hint");  // no Chinese hint: the English one
  // The error is built again after the row changes. With an English message present, Chinese falls
  // back to it and no longer to the type; with both hints empty, the hint is empty rather than
  // some default.
  row.msg_en = "english";
  row.hint_en.clear();
  e = codes::NewFromEntry(row);
  EXPECT_EQ(e.Msg("zh"), "english");
  EXPECT_EQ(e.Hint("en"), "");
  EXPECT_EQ(e.Hint("zh"), "");
  row.msg_zh = "中文";
  EXPECT_EQ(codes::NewFromEntry(row).Msg("zh"), "中文");
  // A Chinese text exists now, so getting English for "ZH" shows that the language is compared by
  // case.
  EXPECT_EQ(codes::NewFromEntry(row).Msg("ZH"), "english");
}

TEST(CliError, PlainError) {
  codes::Error e = codes::Error::Plain("plain words");
  EXPECT_FALSE(e.is_cli());
  // A plain error has no row, code or details behind it: cli() is null, so code that needs them
  // must test is_cli() or the pointer first.
  EXPECT_EQ(e.cli(), nullptr);
  EXPECT_EQ(e.Text(), "plain words");
}

}  // namespace
