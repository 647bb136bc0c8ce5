/*
 * Searches the platform's task list and prepares its records for display. BuildWdlTaskListBody
 * turns the user's filters into a request body, FetchWdlTaskPage posts a body and checks the shape
 * of the answer, and WdlTaskItem turns one record of the page into a row. The batch look-up before
 * a cancel also uses FetchWdlTaskPage with a body of its own. TimeDifference and TaskStatusName
 * serve both these rows and the detailed view of a single task.
 */
#include "wdl/task_list.h"

#include <cmath>
#include <ctime>
#include <utility>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"
#include "params/accessors.h"
#include "platform/civil_time.h"
#include "text/untrusted.h"
#include "timefmt/timefmt.h"

namespace wdl {
namespace {

// TaskStatusName compares these codes letter for letter, including case and spelling, so
// "Submitted" needs its capital and "storeing" must stay as it is.
constexpr std::pair<const char*, const char*> kStatusLabels[] = {
    {"Submitted", "已提交"}, {"waiting", "待分析"},   {"running", "运行中"},
    {"pause", "暂停"},       {"cancel", "取消"},       {"error", "失败"},
    {"warning", "异常"},     {"completed", "完成"},    {"completed_no_store", "完成（无文件入仓）"},
    {"storeing", "入仓中"},  {"store_error", "入仓失败"},
};

// Nanoseconds since the epoch of "YYYY-MM-DD HH:MM:SS[.fff]" read as UTC.
tl::expected<long long, std::string> ReadStamp(std::string_view s) {
  size_t pos = 0;
  std::tm tm{};
  // On success `pos` stands just after the seconds, where a fraction or the end of the text must
  // follow.
  if (!timefmt::ReadDateTime(s, pos, ' ', tm)) return tl::unexpected("cannot parse \"" + text::CapQuoted(s) + "\"");
  long long nanos = 0;
  if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
    const size_t start = ++pos;
    // The first digit counts tenths of a second, so ".25" adds 200000000 and then 50000000. After
    // nine digits the scale has become 0, and further digits are read but add nothing.
    long long scale = 100000000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      nanos += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    // A separator without a digit after it is refused, and the check below refuses anything left
    // over, such as a zone suffix.
    if (pos == start) return tl::unexpected("cannot parse \"" + text::CapQuoted(s) + "\"");
  }
  if (pos != s.size()) return tl::unexpected("extra text in \"" + text::CapQuoted(s) + "\"");
  return static_cast<long long>(platform::FromUtc(tm)) * 1000000000LL + nanos;
}

}  // namespace

// From "2024-01-01 10:00:00" to "2024-01-01 12:05:07.9" are 7507.9 seconds, cut to 7507: 2 hours,
// 307 seconds left for 5 minutes, and 7 seconds, so "2h 5m 7s". Both stamps are read as UTC, so no
// local clock change enters the difference. If either cannot be read, its error is returned.
tl::expected<std::string, std::string> TimeDifference(std::string_view start, std::string_view end) {
  VORN_TRY_ASSIGN(const long long a, ReadStamp(start));
  VORN_TRY_ASSIGN(const long long b, ReadStamp(end));
  const long long secs = (b - a) / 1000000000LL;  // cut toward zero
  return std::to_string(secs / 3600) + "h " + std::to_string(secs % 3600 / 60) + "m " + std::to_string(secs % 60) +
         "s";
}

std::string TaskStatusName(const std::string& status) {
  for (const auto& [code, label] : kStatusLabels) {
    if (status == code) return label;
  }
  // An unknown code is shown as it came, so a status without a label does not get lost.
  return status;
}

std::string OrDash(const std::string& s) { return s.empty() ? "-" : s; }

tl::expected<jsonv::Object, codes::CliError> BuildWdlTaskListBody(const TaskListFilters& f) {
  jsonv::Object body = jsonv::Object::Map();
  body.set("projectId", f.project);
  const std::pair<const char*, const std::string*> filters[] = {
      {"createUsername", &f.user}, {"status", &f.status},  {"wfName", &f.name},
      {"keyword", &f.id},          {"sampleId", &f.entity}};
  for (const auto& [key, value] : filters) {
    // Empty filters are left out of the body, not sent as empty texts.
    if (!value->empty()) body.set(key, *value);
  }
  if (!f.time.empty()) {
    // "a~b" sets start a and end b, a text without "~" is used for both ends, and a second "~" is
    // an error. The parts are not checked as dates here, and "a~" sends an empty end.
    const size_t first = f.time.find('~');
    if (first == std::string::npos) {
      body.set("startTime", f.time);
      body.set("endTime", f.time);
    } else if (f.time.find('~', first + 1) != std::string::npos) {
      return tl::unexpected(codes::New(codes::kTaskListFailed, codes::ErrorDetail("--time 参数格式错误")));
    } else {
      body.set("startTime", f.time.substr(0, first));
      body.set("endTime", f.time.substr(first + 1));
    }
  }
  return body;
}

tl::expected<TaskPage, codes::CliError> FetchWdlTaskPage(client::Client& c, const jsonv::Object& body,
                                                         const client::Query& query) {
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "task"), "POST", kTaskListPath,
                                  {client::WithBody(jsonv::Value(body)), client::WithQuery(query),
                                   client::WithDomain(), client::WithIdempotent(true)}));
  TaskPage page;
  if (!resp.Data || resp.Data->is_null()) return page;
  auto fail = [](const std::string& why) {
    return tl::unexpected(codes::New(codes::kTaskListFailed, codes::ErrorDetail("unmarshal task list: " + why)));
  };
  jsonv::Value& data = *resp.Data;
  if (!data.is_object()) return fail(std::string("cannot read ") + jsonv::KindName(data) + " as an object");
  if (jsonv::Value* records = data.as_object().find("records"); records != nullptr && !records->is_null()) {
    if (!records->is_array()) return fail("records is " + std::string(jsonv::KindName(*records)));
    // The number of records is checked before the loop visits them, and the records are moved into
    // the page only after every one has passed.
    if (auto ok = jsonv::CheckPageRecords(records->as_array().size()); !ok) return fail(ok.error());
    for (const auto& r : records->as_array()) {
      // Null records are let through, so users of the page must cope with them; WdlTaskItem does
      // so by reading them as an empty object.
      if (!r.is_object() && !r.is_null()) return fail("a record is " + std::string(jsonv::KindName(r)));
    }
    page.records = std::move(records->as_array());
  }
  if (const jsonv::Value* total = data.get("total"); total != nullptr && !total->is_null()) {
    auto n = jsonv::WholeNumber(*total);
    if (!n) return fail("total is not an integer");
    page.total = *n;
  }
  return page;
}

jsonv::Value WdlTaskItem(const jsonv::Value& record) {
  // Static, because `r` may refer to it; a record that is not an object then runs through the same
  // code as one whose fields are all absent.
  static const jsonv::Object kEmpty;
  const jsonv::Object& r = record.is_object() ? record.as_object() : kEmpty;
  auto text = [&](const char* key) { return params::StrFromMap(r, key); };
  const std::string created = text("createTime");
  const std::string finished = text("taskFinishTime");
  // The dash remains when a stamp is absent or TimeDifference cannot read it.
  std::string duration = "-";
  if (!created.empty() && !finished.empty()) {
    if (auto d = TimeDifference(created, finished)) duration = *d;
  }
  jsonv::Object o = jsonv::Object::Record();
  o.set("task_id", text("taskId"));
  o.set("sample_id", OrDash(text("sampleId")));
  o.set("status", TaskStatusName(text("status")));
  o.set("expense", OrDash(text("expense")));
  o.set("wf_name", OrDash(text("wfName")));
  o.set("wf_version", OrDash(text("wfVersion")));
  o.set("create_user", OrDash(text("createUsername")));
  o.set("create_time", OrDash(created));
  o.set("duration", duration);
  o.set("finish_time", OrDash(finished));
  o.set("memo", OrDash(text("memo")));
  return jsonv::Value(std::move(o));
}

}  // namespace wdl
