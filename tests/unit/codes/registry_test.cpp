/*
 * Cross-checks the code registry, read through several lookups that must agree: by API code, by
 * CLI code, by module for the fallback rows, and by HTTP status. The early tests walk the live
 * tables and derive what each row should hold, so a new row is covered without being listed here.
 * The later ones pin chosen rows to literal numbers and texts. The two constants below are the
 * agreed exceptions to the general rules, and a row that departs from a rule has to be entered
 * there as well.
 */
#include <gtest/gtest.h>

#include <set>

#include "codes/cli_error.h"

namespace {

// Codes beyond the service_error/network_timeout classes whose failures may
// pass when repeated.
const std::set<int> kAlsoRetryable = {41301, 41401, 60301, 82001, 83001, 83004, 83005,
                                      83007, 83008, 83009, 83013, 83014, 90003};

// The ten rows whose CLI code differs from their API code.
const std::map<int, int> kRenumbered = {{5001, 10001}, {5002, 10002}, {5003, 10003}, {5004, 10004},
                                        {5005, 10005}, {1501, 11202}, {1502, 11203}, {1503, 11204},
                                        {1504, 11205}, {401, 60098}};

// These two types make a row retryable by themselves. A row of another type is expected to be
// retryable only when its API code stands in kAlsoRetryable.
bool ServiceClass(const std::string& type) { return type == "service_error" || type == "network_timeout"; }

// Shows that the two lookups are inverses. API code 5001 must hold CLI code 10001, and looking up
// 10001 must lead back to the row whose API code is 5001.
TEST(Registry, HoldsAllRowsWithUniqueCliCodes) {
  // The count is pinned, so adding or dropping a row fails here until both numbers are changed on
  // purpose.
  EXPECT_EQ(codes::RegistrySize(), 195u);
  ASSERT_EQ(codes::Registry().size(), 195u);
  std::set<int> cli;
  for (const auto& [api, e] : codes::Registry()) {
    EXPECT_EQ(api, e.api_code);
    // The second insert of a number reports false. Two rows with one CLI code would leave
    // FindByCliCode able to reach only one of them.
    EXPECT_TRUE(cli.insert(e.cli_code).second) << "duplicate CLI code " << e.cli_code;
    auto renum = kRenumbered.find(api);
    // A row missing from kRenumbered must keep its API number as its CLI code: 30001 stays 30001,
    // while 1501 must become 11202.
    EXPECT_EQ(e.cli_code, renum == kRenumbered.end() ? api : renum->second) << api;
    const codes::Entry* by_cli = codes::FindByCliCode(e.cli_code);
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(by_cli, nullptr);
    EXPECT_EQ(by_cli->api_code, api);
  }
}

// Exit code and retryable flag are stored in each row but can be worked out from its type. One
// lambda applies that rule to registry rows, module fallbacks and HTTP results alike, with the
// label saying which source failed.
TEST(Registry, ExitCodeAndRetryableFollowTheType) {
  auto check = [](const codes::Entry& e, const std::string& where) {
    // Zero is the answer for a type that is not known. Without this line a misspelt type stored
    // with exit code 0 would satisfy the comparison that follows.
    EXPECT_NE(codes::ExitCodeForType(e.type), 0) << where << ": unknown type " << e.type;
    EXPECT_EQ(e.exit_code, codes::ExitCodeForType(e.type)) << where;
    // Equality works both ways: a row marked retryable without a reason fails just as one that
    // lacks the mark. Fallback rows carry API code 0, which is not in kAlsoRetryable, so for them
    // the type alone decides.
    EXPECT_EQ(e.retryable, ServiceClass(e.type) || kAlsoRetryable.count(e.api_code) > 0) << where;
    EXPECT_FALSE(e.msg_en.empty()) << where;
    EXPECT_FALSE(e.msg_zh.empty()) << where;
    EXPECT_FALSE(e.hint_en.empty()) << where;
    EXPECT_FALSE(e.hint_zh.empty()) << where;
  };
  for (const auto& [api, e] : codes::Registry()) check(e, "API " + std::to_string(api));
  ASSERT_EQ(codes::UnknownByModule().size(), 12u);
  for (const auto& [module, e] : codes::UnknownByModule()) {
    // The table row has no API code of its own. MapAPI fills in the number that was asked for, as
    // the own-rows test expects of 10601 answered with 10099.
    EXPECT_EQ(e.api_code, 0) << module;
    check(e, "fallback " + module);
  }
  // Status 0 is not an HTTP status, yet it too must map to a complete row that has a type, texts
  // and hints.
  for (int status : {0, 302, 401, 403, 404, 500, 503}) check(codes::MapHTTP(status), "HTTP " + std::to_string(status));
  // Every code the also-retryable list names is a registry row.
  for (int api : kAlsoRetryable) EXPECT_NE(codes::FindByAPICode(api), nullptr) << api;
}

// Several types share an exit code: three give 1 and two give 3, so a type cannot be recovered
// from the code. No known type gives 0, which leaves that value free to mean unknown.
TEST(Registry, ExitCodeForType) {
  const std::pair<const char*, int> cases[] = {
      {"business_error", 1},     {"conflict", 1},          {"insufficient_balance", 1}, {"parameter_error", 2},
      {"auth_failed", 3},        {"resource_protected", 3}, {"permission_denied", 4},    {"resource_not_found", 5},
      {"service_error", 7},      {"network_timeout", 8},   {"no_such_type", 0},         {"", 0},
  };
  for (const auto& [type, code] : cases) EXPECT_EQ(codes::ExitCodeForType(type), code) << type;
}

TEST(Registry, FallbackRowsByModule) {
  const std::pair<const char*, int> cases[] = {
      {"data", 10099},    {"image", 20099},   {"workflow", 30099}, {"project", 40099},
      {"visual", 50099},  {"auth", 60099},    {"region", 70099},   {"history", 80099},
      {"task", 81099},    {"billing", 82099}, {"terminal", 83099}, {"system", 99999},
  };
  for (const auto& [module, cli] : cases) {
    const codes::Entry* e = codes::FallbackRow(module);
    // Stops the test on a missing module, since the row is read right after.
    ASSERT_NE(e, nullptr) << module;
    EXPECT_EQ(e->cli_code, cli) << module;
    // Keeps the two number ranges apart. If a registry row took 10099, that code would name both a
    // specific failure and the unknown failure of the data module.
    EXPECT_EQ(codes::FindByCliCode(cli), nullptr) << "fallback code " << cli << " must not be a registry CLI code";
  }
  // Module names are matched exactly, capitals included, and a name that is not found gives null
  // instead of the system row.
  EXPECT_EQ(codes::FallbackRow("Workflow"), nullptr);
  EXPECT_EQ(codes::FallbackRow(""), nullptr);
  // The auth row is set apart from service-type fallbacks such as 81099: its failure is answered
  // by logging in again, not by a retry.
  EXPECT_EQ(codes::FallbackRow("auth")->type, "auth_failed");
  EXPECT_EQ(codes::FallbackRow("auth")->hint_en, "Please re-login");
}

// New and MapAPI must hand out copies, because callers may alter the entry they receive. The test
// changes one copy from each and reads the tables again. 5001 and 10001 name the same row, so the
// last check sees the text through the other lookup.
TEST(Registry, CopiesDoNotChangeTheTables) {
  codes::CliError e = codes::New(10001);
  e.entry.msg_en = "changed";
  codes::Entry m = codes::MapAPI(30001, "workflow");
  m.cli_code = 1;
  EXPECT_EQ(codes::New(10001).entry.msg_en, "Source file or directory not found");
  EXPECT_EQ(codes::MapAPI(30001, "workflow").cli_code, 30001);
  EXPECT_EQ(codes::FindByAPICode(5001)->msg_en, "Source file or directory not found");
}

// The rows the task, workflow-run, container and image commands raise, with
// the texts those commands show; a registry row or, for the module fallbacks
// and the system row, the fallback row of that CLI code.
TEST(Registry, RowsOfTheTaskContainerAndImageCommands) {
  // One expected row, looked up by its CLI code. The texts are compared in full, so a change of
  // wording in the registry has to be repeated in this table.
  struct Row {
    int cli_code;
    const char* type;
    int exit_code;
    bool retryable;
    const char* msg_en;
    const char* msg_zh;
    const char* hint_en;
    const char* hint_zh;
  } rows[] = {
      {81001, "business_error", 1, false, "Task list query failed", "任务列表查询失败",
       "Try again", "请重试"},
      {81101, "business_error", 1, false, "Task info query failed", "任务详情查询失败",
       "Try again", "请重试"},
      {81201, "business_error", 1, false, "Task run failed", "任务运行失败",
       "Try again", "请重试"},
      {81301, "business_error", 1, false, "Task log query failed", "任务日志查询失败",
       "Try again", "请重试"},
      {83001, "business_error", 1, true, "Failed to list container resources", "列出容器规格失败",
       "Check login, project and network, then retry", "请检查登录状态、项目与网络后重试"},
      {83002, "auth_failed", 3, false, "Not logged in", "用户未登录",
       "Run vorn auth login first", "请先执行 vorn auth login 登录"},
      {83003, "parameter_error", 2, false, "Missing project context", "缺少项目上下文",
       "Run vorn project switch --id <code> first", "请先 vorn project switch --id <code>"},
      {83004, "business_error", 1, true, "Failed to open online container", "打开在线容器失败",
       "Check resource_id and permissions, then retry", "请检查资源规格与权限后重试"},
      {83005, "business_error", 1, true, "Failed to close online container", "关闭在线容器失败",
       "Retry later", "请稍后重试"},
      {83006, "parameter_error", 2, false, "Online container not open", "未打开在线容器",
       "Run vorn terminal open first", "请先执行 vorn terminal open"},
      {83007, "business_error", 1, true, "Container exec failed", "容器内命令执行失败",
       "Confirm container is open and paths are correct", "请确认容器已打开且路径正确"},
      {83008, "business_error", 1, true, "Failed to read container file", "读取容器内文件失败",
       "Check --path", "请检查 --path"},
      {83009, "business_error", 1, true, "Failed to write container file", "写入容器内文件失败",
       "Check path and content", "请检查路径与内容"},
      {83010, "parameter_error", 2, false, "No match for edit old string", "容器内文件编辑未匹配",
       "Read the file first and pass an exact --old string", "请先 read 再提供精确的 --old 文本"},
      {83011, "parameter_error", 2, false, "Missing Ruzivar user id", "缺少 Ruzivar 用户 ID",
       "Run vorn config set user_id <numeric_id> (e.g. 10304); JWT sub user_* is not valid for Ruzivar", "请执行 vorn config set user_id <数字ID>（如 10304）；JWT 的 sub(user_*) 不能用于 Ruzivar"},
      {83012, "parameter_error", 2, false, "Online container belongs to another project", "在线容器属于其他项目",
       "Reopen the container after switching projects: vorn terminal close, then vorn terminal open", "切换项目后需重开容器：先 vorn terminal close，再 vorn terminal open"},
      {83013, "business_error", 1, true, "Online container not ready", "在线容器未就绪",
       "Container is still starting or stopped; retry later or run vorn terminal open again", "容器仍在启动中或已停止，请稍后重试或重新 vorn terminal open"},
      {83014, "business_error", 1, true, "Failed to query container status", "查询容器状态失败",
       "Check network and login, then retry", "请检查网络与登录状态后重试"},
      {20001, "business_error", 1, false, "Image list query failed", "镜像列表查询失败",
       "Try again", "请重试"},
      {20101, "business_error", 1, false, "Image info query failed", "镜像详情查询失败",
       "Try again", "请重试"},
      {20201, "parameter_error", 2, false, "Missing -n/--name or -u/--url parameter", "缺少 -n/--name 或 -u/--url 参数",
       "Provide -n/--name or -u/--url to identify the image", "请使用 -n/--name 或 -u/--url 指定镜像"},
      {20202, "resource_not_found", 5, false, "No matching image found", "找不到匹配的镜像",
       "Recheck the name/URL or run vorn image ls to list available images", "请重新检查名称或 URL，或使用 vorn image ls 查看所有可用镜像"},
      {20301, "business_error", 1, false, "Public library image query failed", "公共库镜像查询失败",
       "Retry later", "请稍后重试"},
      {20302, "resource_not_found", 5, false, "No matching public library image found", "找不到匹配的公共库镜像",
       "Recheck the name/URL or run vorn image ls -p to list public images", "请重新检查名称或 URL，或使用 vorn image ls -p 查看公共库镜像"},
      {30901, "resource_not_found", 5, false, "Task not found", "任务不存在",
       "Task xxx does not exist", "任务 xxx 不存在"},
      {30904, "parameter_error", 2, false, "Parameter error", "参数错误",
       "Provide task number(s) via -n/--name, or a name list in --json", "请使用 -n/--name 指定任务编号，或通过 --json 传入 name 列表"},
      {41102, "parameter_error", 2, false, "No project selected", "尚未选择项目",
       "Run vorn project switch --id <code> first", "请先运行 vorn project switch --id <code> 选择项目"},
      {81099, "service_error", 7, true, "Unknown task module error", "任务模块未知错误",
       "Retry or contact support", "请重试或联系支持"},
      {20099, "service_error", 7, true, "Unknown image module error", "镜像模块未知错误",
       "Retry or contact support", "请重试或联系支持"},
      {99999, "service_error", 7, true, "Internal system error", "系统内部错误",
       "Retry or contact support", "请重试或联系支持"},
  };
  for (const Row& want : rows) {
    SCOPED_TRACE(want.cli_code);
    // Finds ordinary codes such as 83001. A fallback code such as 81099 gives null here and is
    // left to the loop below.
    const codes::Entry* e = codes::FindByCliCode(want.cli_code);
    for (const auto& [module, row] : codes::UnknownByModule()) {
      // A registry row wins over a fallback, and the first fallback found is kept. The address is
      // used after the loop ends, so this relies on UnknownByModule() returning a lasting table
      // and not a temporary.
      if (e == nullptr && row.cli_code == want.cli_code) e = &row;
    }
    // Fatal for the whole test: once a code is not found, the rows after it in the table are not
    // checked.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, want.type);
    EXPECT_EQ(e->exit_code, want.exit_code);
    EXPECT_EQ(e->retryable, want.retryable);
    EXPECT_EQ(e->msg_en, want.msg_en);
    EXPECT_EQ(e->msg_zh, want.msg_zh);
    EXPECT_EQ(e->hint_en, want.hint_en);
    EXPECT_EQ(e->hint_zh, want.hint_zh);
  }
}

}  // namespace
