// The fallback rows per module, the rows for failed HTTP exchanges and the
// lookup tables over the registry rows.
#include "codes/tables.h"

#include <cstdio>

#include "codes/rows.h"

namespace codes {
namespace {

// The type name and the exit code both come from the row's one `type`, so they can't disagree:
// kAuth gives "auth_failed" and 3, kService gives "service_error" and 7.
Entry MakeEntry(const rows::Row& r) {
  Entry e;
  e.api_code = r.api_code;
  e.cli_code = r.cli_code;
  e.exit_code = rows::ExitCode(r.type);
  e.type = rows::TypeName(r.type);
  e.retryable = r.retryable;
  e.msg_zh = r.msg_zh;
  e.msg_en = r.msg_en;
  e.hint_zh = r.hint_zh;
  e.hint_en = r.hint_en;
  return e;
}

constexpr const char* kRetryEN = "Retry or contact support";
constexpr const char* kRetryZH = "请重试或联系支持";

// The position in this array ties a row to its module word in kFallbackModules, so a new row and
// its word go in at the same index. The API code is 0 because the module word selects these rows,
// not an answer code.
constexpr rows::Row kFallbackRows[] = {
    {0, 10099, rows::kService, true, "Unknown data module error", "数据模块未知错误", kRetryEN, kRetryZH},
    {0, 20099, rows::kService, true, "Unknown image module error", "镜像模块未知错误", kRetryEN, kRetryZH},
    {0, 30099, rows::kService, true, "Unknown workflow module error", "流程模块未知错误", kRetryEN, kRetryZH},
    {0, 40099, rows::kService, true, "Unknown project module error", "项目模块未知错误", kRetryEN, kRetryZH},
    {0, 50099, rows::kService, true, "Unknown visual module error", "可视化模块未知错误", kRetryEN, kRetryZH},
    {0, 60099, rows::kAuth, false, "Unknown auth module error", "认证模块未知错误", "Please re-login", "请重新登录"},
    {0, 70099, rows::kService, true, "Unknown region module error", "片区模块未知错误", kRetryEN, kRetryZH},
    {0, 80099, rows::kService, true, "Unknown history module error", "历史模块未知错误", kRetryEN, kRetryZH},
    {0, 81099, rows::kService, true, "Unknown task module error", "任务模块未知错误", kRetryEN, kRetryZH},
    {0, 82099, rows::kService, true, "Unknown billing module error", "计费组模块未知错误", kRetryEN, kRetryZH},
    {0, 83099, rows::kService, true, "Unknown terminal module error", "终端模块未知错误", kRetryEN, kRetryZH},
    {0, 99999, rows::kService, true, "Internal system error", "系统内部错误", kRetryEN, kRetryZH},
};
constexpr const char* kFallbackModules[] = {"data",    "image",   "workflow", "project", "visual",   "auth",
                                            "region",  "history", "task",     "billing", "terminal", "system"};
// Catches a row added without its word, but not two words in the wrong order.
static_assert(std::size(kFallbackRows) == std::size(kFallbackModules));

// Shares CLI code 99999 with the system fallback row yet exits with 8 instead of 7, because the
// exit code follows the type and not the CLI code.
constexpr rows::Row kHTTPNoAnswer = {0,         99999,
                                     rows::kTimeout, true,
                                     "Network timeout or connection failed", "网络超时或连接失败",
                                     "Check network and retry", "请检查网络后重试"};
constexpr rows::Row kHTTP401 = {0, 60099, rows::kAuth, false, "Not logged in", "用户未登录",
                                "Run vorn auth login first", "请先执行 vorn auth login 登录"};
constexpr rows::Row kHTTP403 = {0, 99999, rows::kDenied, false, "Permission denied", "权限不足",
                                "Check permissions", "请确认权限"};
// Messages filled in with the status at use.
constexpr rows::Row kHTTPOther = {0, 99999, rows::kService, true, "", "", "Retry", "请重试"};
constexpr rows::Row kHTTP5xx = {0, 99999, rows::kService, true, "Service error", "服务异常",
                                "Retry later", "请稍后重试"};

Tables Build() {
  Tables t;
  // emplace keeps the first row for an API code, so on a duplicate DataRows wins over OtherRows.
  for (auto part : {rows::DataRows(), rows::OtherRows()}) {
    for (const auto& r : part) t.registry.emplace(r.api_code, MakeEntry(r));
  }
  // The registry is walked in ascending API code, so when several rows share a CLI code, the one
  // with the lowest API code is found. The pointers aim at map nodes, which stay put when the map
  // is moved; a copy of Tables would still point into the source's registry.
  for (const auto& [api, e] : t.registry) t.by_cli.emplace(e.cli_code, &e);
  for (size_t i = 0; i < std::size(kFallbackRows); ++i) {
    t.fallback.emplace(kFallbackModules[i], MakeEntry(kFallbackRows[i]));
  }
  return t;
}

}  // namespace

const Tables& GetTables() {
  // Built on first use and only read afterwards.
  static const Tables tables = Build();
  return tables;
}

// The exact statuses are tested before the range and the generic row. Any other value reaches the
// generic row, even 200, so only failed exchanges belong here; 404 gives "HTTP 404 error" with
// exit code 7.
Entry HTTPRow(int status) {
  if (status == 0) return MakeEntry(kHTTPNoAnswer);
  if (status == 401) return MakeEntry(kHTTP401);
  if (status == 403) return MakeEntry(kHTTP403);
  if (status >= 500) return MakeEntry(kHTTP5xx);
  Entry e = MakeEntry(kHTTPOther);
  char buf[64];
  std::snprintf(buf, sizeof buf, "HTTP %d error", status);
  e.msg_en = buf;
  std::snprintf(buf, sizeof buf, "HTTP %d 错误", status);
  e.msg_zh = buf;
  return e;
}

namespace rows {

const char* TypeName(Type t) {
  switch (t) {
    case kBusiness: return "business_error";
    case kConflict: return "conflict";
    case kBalance: return "insufficient_balance";
    case kParam: return "parameter_error";
    case kAuth: return "auth_failed";
    case kProtected: return "resource_protected";
    case kDenied: return "permission_denied";
    case kNotFound: return "resource_not_found";
    case kService: return "service_error";
    case kTimeout: return "network_timeout";
  }
  // Reached only by a value outside the enum; it agrees with the last return of ExitCode, so such
  // a value acts as kService.
  return "service_error";
}

int ExitCode(Type t) {
  switch (t) {
    case kBusiness:
    case kConflict:
    case kBalance: return 1;
    case kParam: return 2;
    case kAuth:
    case kProtected: return 3;
    case kDenied: return 4;
    case kNotFound: return 5;
    case kService: return 7;
    case kTimeout: return 8;
  }
  return 7;
}

}  // namespace rows

// Walks the enum by number, so its values must stay consecutive with kBusiness first and kTimeout
// last; a type added after kTimeout would not be found. An unknown word gives 0, which ExitCode
// never returns.
int ExitCodeForType(std::string_view type) {
  for (int i = rows::kBusiness; i <= rows::kTimeout; ++i) {
    auto t = static_cast<rows::Type>(i);
    if (type == rows::TypeName(t)) return rows::ExitCode(t);
  }
  return 0;
}

}  // namespace codes
