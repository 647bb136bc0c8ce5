/*
 * Turns an ID or a name into the one workflow row a command may act on, and words the errors for
 * when that fails. ResolveWdlRmRow asks for a single list page and accepts only an unambiguous row
 * that IsNamedRow confirms; a failed request passes through MapWdlRmAPIError, which sorts it into
 * protected, denied, not found or unchanged.
 */
#include "wdl/lookup.h"

#include "client/client.h"
#include "codes/names.h"
#include "params/accessors.h"
#include "text/text_util.h"
#include "wdl/errors.h"
#include "wdl/list_page.h"

namespace wdl {
namespace {

// Whether the row is the workflow the user named.
bool IsNamedRow(const jsonv::Value& row, const std::string& identifier, bool by_id) {
  // Rejecting a non-object here is also what lets ResolveWdlRmRow call as_object() on the accepted
  // row.
  if (!row.is_object()) return false;
  if (by_id) return text::LowerASCII(params::StrFromMap(row.as_object(), "id")) == text::LowerASCII(identifier);
  return params::StrFromMap(row.as_object(), "name") == identifier;
}

}  // namespace

tl::expected<jsonv::Object, codes::CliError> ResolveWdlRmRow(client::Client& c, const std::string& project,
                                                             const std::string& identifier, bool by_id) {
  client::Query q;
  if (by_id) {
    q["ids"] = {identifier};
  } else {
    q["name"] = {identifier};
    q["project"] = {project};
    q["accurate"] = {"true"};
  }
  auto page = FetchWdlListPage(c, kWorkflowListPath, q, false);
  if (!page) return tl::unexpected(MapWdlRmAPIError(page.error(), identifier));
  const jsonv::Array& rows = page->records;
  if (page->total == 0 || rows.empty()) return tl::unexpected(WdlRmNotFoundErr(identifier));
  // Both the count and the rows must point to one workflow: one row with a total of 5, or two rows
  // with a total of 1, falls through to the ambiguity error.
  if (page->total <= 1 && rows.size() == 1) {
    // The service's match is loose at times; a row of another workflow must
    // never be deleted or overwritten in place of the one named.
    if (!IsNamedRow(rows.front(), identifier, by_id)) return tl::unexpected(WdlRmNotFoundErr(identifier));
    return rows.front().as_object();
  }
  return tl::unexpected(WdlError(
      codes::kWdlParameterError,
      {{"detail_message_zh", "流程名称 " + identifier + " 匹配到多个流程，请使用流程 ID"},
       {"detail_message_en", "Workflow name " + identifier + " matches multiple workflows; use workflow ID"}}));
}

bool WdlRowHasVersion(const jsonv::Object& row, std::string_view version) {
  // A row whose `version_list` is absent or not a list counts as lacking the version, and entries
  // that are not objects are passed over.
  const jsonv::Value* list = row.find("version_list");
  if (list == nullptr || !list->is_array()) return false;
  for (const auto& item : list->as_array()) {
    if (item.is_object() && params::StrFromMap(item.as_object(), "version") == version) return true;
  }
  return false;
}

codes::CliError WdlRmNotFoundErr(const std::string& identifier) {
  return WdlError(codes::kWdlListFailed, {{"detail_message_zh", "流程 " + identifier + " 不存在"},
                                          {"detail_message_en", "Workflow " + identifier + " not found"}});
}

codes::CliError WdlRmVersionNotFoundErr(const std::string& identifier, const std::string& version) {
  // The code is the same as for a missing workflow, so `reason` is what lets a caller tell the two
  // apart.
  return WdlError(codes::kWdlListFailed,
                  {{"reason", "version_not_found"},
                   {"detail_message_zh", "流程 " + identifier + " 的版本 " + version + " 不存在"},
                   {"detail_message_en", "Workflow " + identifier + " version " + version + " not found"}});
}

codes::CliError MapWdlRmAPIError(const codes::Error& err, const std::string& identifier) {
  const codes::CliError* e = err.cli();
  if (e == nullptr) return WdlRmNotFoundErr(identifier);
  const std::string msg = CliErrorAPIMsg(*e);
  const std::string lower = text::LowerASCII(msg);
  // Tested before the exit code and status, so a 403 whose message says "Protected" reports a
  // protected workflow, not a missing permission. Lowering ASCII letters makes the English words
  // match in any case and leaves the Chinese ones intact.
  if (lower.find("预制") != std::string::npos || lower.find("protected") != std::string::npos ||
      lower.find("official") != std::string::npos || lower.find("内置") != std::string::npos) {
    return WdlError(codes::kWdlProtected, {{"detail_message_zh", "预制流程 " + identifier + " 不支持删除"},
                                           {"detail_message_en", "Protected workflow " + identifier + " cannot be deleted"},
                                           {"api_msg", msg}});
  }
  const int64_t status = CliErrorHTTPStatus(*e);
  auto denied = [&] {
    return WdlError(codes::kWdlPermissionDenied, {{"detail_message_zh", "无权限删除流程 " + identifier},
                                                  {"detail_message_en", "No permission to delete workflow " + identifier},
                                                  {"api_msg", msg}});
  };
  // The order decides mixed signals: exit code 4 wins over status 404, and exit code 5 wins over
  // status 403.
  if (e->ExitCode() == 4) return denied();
  if (e->ExitCode() == 5 || status == 404) return WdlRmNotFoundErr(identifier);
  if (status == 403) return denied();
  return *e;
}

}  // namespace wdl
