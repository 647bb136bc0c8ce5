/*
 * Finds the info of a workflow by name and optional version, first in the project and then in the
 * public library. FetchWdlInfoResolved runs the two fetchers in that order and stops at the first
 * payload with a name, or at the first error about exceeded bounds. When both come up short and a
 * version was asked for, WdlLookupErrForVersion picks the error to report. Error kinds are told
 * apart by their message text, so wording and control flow are tied together.
 */
#include "wdl/resolve.h"

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"
#include "params/accessors.h"
#include "perm/perm.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "wdl/list_page.h"

namespace wdl {
namespace {

using params::StrFromMap;

// VersionNotFound writes this text and WdlErrIsVersionNotFound searches for it, so an error about
// a missing version has to contain it to be recognised.
constexpr const char* kVersionMissing = "未找到工作流版本";

codes::CliError Fail(int code, const std::string& error) { return codes::New(code, codes::ErrorDetail(error)); }

codes::CliError VersionNotFound(int code, const std::string& name, const std::string& version) {
  jsonv::Object d = jsonv::Object::Map();
  d.set("error", std::string(kVersionMissing) + ": " + name + " v" + version);
  d.set("hint", kVersionHint);
  return codes::New(code, std::move(d));
}

// A payload can be built from an answer that names no workflow; callers use this test to treat
// such a payload as no hit.
bool Named(const InfoPayload& p) { return !text::TrimSpace(p.name).empty(); }

// A look-up that failed on its bounds: a detail of too many parameters, or
// an answer the client refused for its size.
bool Refused(const codes::CliError& e) {
  // The decision rests on the message alone, which is why the fetchers below carry the original
  // reason into their own errors.
  const std::string why = e.Error();
  return IsDetailPastBounds(why) || client::IsAnswerPastBounds(why);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `s` is a JSON number literal.
bool NumberLiteral(std::string_view s) {
  // The grammar is stricter than that of a general number parser: no leading "+", no bare point,
  // and a digit required on both sides of a point.
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size() || !IsDigit(s[i])) return false;
  // A leading zero ends the integer part, so "012" stops at index 1 of 3 and fails the final
  // length test, while "0.5" goes on to the fraction.
  if (s[i] == '0') {
    ++i;
  } else {
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && s[i] == '.') {
    if (++i >= s.size() || !IsDigit(s[i])) return false;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= s.size() || !IsDigit(s[i])) return false;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  return i == s.size();
}

using jsonv::Mismatch;

// The public detail answer: `isSto` as number text, `data.item`, `data.raw`.
struct PublicDetail {
  std::string is_sto;
  // Both pointers borrow from the response, so the response has to outlive this struct and any use
  // of it.
  const jsonv::Object* item = nullptr;  // parts of the answer's decoded body
  const jsonv::Object* raw = nullptr;
};

tl::expected<PublicDetail, std::string> DecodePublicDetail(const client::Response& resp) {
  PublicDetail d;
  // An empty body is not an error here: both pointers stay null and the caller reports the
  // workflow as not found. A body of JSON null ends the same way.
  if (resp.RawBody.empty()) return d;
  VORN_TRY_ASSIGN(auto parsed, resp.ParseBody());
  const jsonv::Value& body = *parsed;
  if (body.is_null()) return d;
  if (!body.is_object()) {
    return tl::unexpected(jsonv::MismatchInto(body, "an object"));
  }
  const jsonv::Object& o = body.as_object();
  if (const jsonv::Value* sto = o.find_ci("isSto"); sto != nullptr && !sto->is_null()) {
    if (sto->is_number()) {
      // A floating-point number keeps its spelling from the answer when that is known, so it is
      // not reformatted.
      d.is_sto = sto->is_double() && !sto->literal().empty() ? sto->literal() : StrFromMap(o, "isSto");
    } else if (sto->is_string() && NumberLiteral(sto->as_string())) {
      d.is_sto = sto->as_string();
    } else {
      return tl::unexpected(Mismatch(*sto, "isSto", "number"));
    }
  }
  const jsonv::Value* data = o.find_ci("data");
  if (data == nullptr || data->is_null()) return d;
  if (!data->is_object()) return tl::unexpected(Mismatch(*data, "data", "object"));
  // Each key is paired with the pointer it fills, so both get the same checks: absent or null
  // leaves the pointer null, and any other value that is no object fails the decoding.
  for (auto [key, slot] : {std::pair{"item", &d.item}, std::pair{"raw", &d.raw}}) {
    const jsonv::Value* v = data->as_object().find_ci(key);
    if (v == nullptr || v->is_null()) continue;
    if (!v->is_object()) return tl::unexpected(Mismatch(*v, std::string("data.") + key, "object"));
    *slot = &v->as_object();
  }
  // The bounds are checked before a payload is built from `raw`, and a breach leaves as an
  // ordinary decoding error.
  if (d.raw != nullptr) VORN_TRY(CheckWorkflowDetail(*d.raw));
  return d;
}

}  // namespace

tl::expected<InfoPayload, codes::CliError> FetchWdlPrivateInfo(client::Client& c, const LookupScope& scope,
                                                               const std::string& name, const std::string& version) {
  // Permissions are settled before the detail is requested. Failing to read them and lacking the
  // detail permission give different error codes.
  auto perms = perm::FetchUserPerm(c, scope.project);
  if (!perms) return tl::unexpected(Fail(codes::kWdlInfoFailed, perms.error().Text()));
  if (!perm::Contains(*perms, perm::kWorkflowDetail)) return tl::unexpected(codes::New(codes::kWdlDetailDenied));

  client::Query q{{"project", {scope.project}}, {"workflow_name", {name}}};
  // The version is sent only when one was given, so an empty parameter never reaches the service.
  if (!version.empty()) q["version"] = {version};
  auto resp = c.Do({}, "GET", "/workflow/api/v1/workflows/findWorkflowDetail/",
                   {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)});
  if (!resp) {
    // An answer refused for its size says so; any other failure sends the
    // user to the list.
    const std::string why = resp.error().Error();
    return tl::unexpected(
        Fail(codes::kWdlInfoFailed, client::IsAnswerPastBounds(why) ? why : "请先使用 vorn workflow ls 查询"));
  }

  // The body as the client decoded it, its text let go.
  static const jsonv::Object kEmpty;
  // Starting from a static empty object keeps `whole` non-null; an empty or null body then falls
  // through to the not-found errors at the end.
  const jsonv::Object* whole = &kEmpty;
  if (!resp->RawBody.empty()) {
    // Swapping with a temporary releases the buffer, where clear() could keep its capacity. The
    // emptiness test has to come before this line, since RawBody is empty afterwards.
    std::string().swap(resp->RawBody);
    auto parsed = std::as_const(*resp).ParseBody();
    if (!parsed || !((*parsed)->is_object() || (*parsed)->is_null())) {
      const std::string why = parsed ? jsonv::MismatchInto(**parsed, "an object")
                                     : parsed.error();
      return tl::unexpected(Fail(codes::kWdlInfoFailed, "unmarshal workflow detail: " + why));
    }
    if ((*parsed)->is_object()) whole = &(*parsed)->as_object();
  }
  const jsonv::Object& body = *whole;
  // The service can report a failure inside an answer that arrived normally; a non-empty text in
  // "error_type" marks it, and its "message" becomes the error.
  if (const jsonv::Value* et = body.find("error_type"); et != nullptr && et->is_string() && !et->as_string().empty()) {
    return tl::unexpected(Fail(codes::kWdlInfoFailed, text::CapQuoted(StrFromMap(body, "message"))));
  }
  const jsonv::Value* data = body.find("data");
  // The detail may sit under "data" or at the top level. An absent or empty "data" selects the
  // whole body, so `detail` is empty only when the body has no members at all.
  const bool in_data = data != nullptr && data->is_object() && !data->as_object().empty();
  const jsonv::Object& detail = in_data ? data->as_object() : body;
  // This check precedes BuildWdlPrivatePayload so that an oversized detail is refused before work
  // is spent on it.
  if (auto bounded = CheckWorkflowDetail(detail); !bounded) {
    return tl::unexpected(Fail(codes::kWdlInfoFailed, "unmarshal workflow detail: " + bounded.error()));
  }
  if (!detail.empty()) return BuildWdlPrivatePayload(c, scope.viewer, detail);
  // Without a version the workflow itself is reported missing; with one, the error names the
  // version, which WdlLookupErrForVersion later recognises.
  if (version.empty()) return tl::unexpected(Fail(codes::kWdlInfoFailed, "未找到工作流: " + name));
  return tl::unexpected(VersionNotFound(codes::kWdlInfoFailed, name, version));
}

tl::expected<InfoPayload, codes::CliError> FetchWdlPublicInfo(client::Client& c, const LookupScope& scope,
                                                              const std::string& name, const std::string& version) {
  // The public detail is addressed by `oid`, not by name, so a search has to come first. Only its
  // first page of ten records is examined.
  ListRequest search = BuildWdlListParams({.is_public = true, .name = name, .page = 1, .page_size = 10});
  search.query["exc"] = {"true"};
  auto page = FetchWdlListPage(c, search.path, search.query, true);
  if (!page) return tl::unexpected(Fail(codes::kPublicWdlListFailed, page.error().Text()));
  const std::string none = "未找到公共库工作流: " + name;
  if (page->total == 0 || page->records.empty()) return tl::unexpected(Fail(codes::kPublicWdlDetailFailed, none));

  // The search matches words anywhere in a name: only the record of the very
  // name asked for is that workflow.
  const jsonv::Object* hit = nullptr;
  for (const auto& r : page->records) {
    // The comparison is exact, including case, and the first match wins. `hit` points into
    // `page->records`, so `page` must stay alive while it is read.
    if (r.is_object() && StrFromMap(r.as_object(), "name") == name) {
      hit = &r.as_object();
      break;
    }
  }
  if (hit == nullptr) return tl::unexpected(Fail(codes::kPublicWdlDetailFailed, none));
  const std::string oid = StrFromMap(*hit, "oid");
  if (oid.empty()) {
    return tl::unexpected(Fail(codes::kPublicWdlDetailFailed, "公共库工作流 " + name + " 缺少 oid"));
  }

  client::Query q{{"projectId", {scope.project}}};
  if (!version.empty()) q["ver"] = {version};
  // The id becomes one path segment; without escaping, a "/" in it would change the route.
  auto resp = c.Do({}, "GET", "/api/publib/vornApp/workflow/detail/" + client::PathSegmentEscape(oid) + "/",
                   {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)});
  if (!resp) return tl::unexpected(Fail(codes::kPublicWdlDetailFailed, resp.error().Error()));
  auto detail = DecodePublicDetail(*resp);
  if (!detail) {
    return tl::unexpected(Fail(codes::kPublicWdlDetailFailed, "unmarshal public workflow detail: " + detail.error()));
  }
  // A `raw` object without an id counts as no detail. A missing `item` is tolerated and replaced
  // by an empty object.
  if (detail->raw && !StrFromMap(*detail->raw, "id").empty()) {
    static const jsonv::Object kEmpty;
    return BuildWdlPublicPayload(c, scope.viewer, detail->item ? *detail->item : kEmpty, *detail->raw, detail->is_sto);
  }
  // The same empty answer is blamed on the version when one was asked for, and on the workflow
  // otherwise.
  if (!version.empty()) return tl::unexpected(VersionNotFound(codes::kPublicWdlDetailFailed, name, version));
  return tl::unexpected(Fail(codes::kPublicWdlDetailFailed, "未找到公共库工作流详情: " + name));
}

tl::expected<std::optional<InfoPayload>, codes::CliError> FetchWdlInfoResolved(client::Client& c,
                                                                               const LookupScope& scope,
                                                                               const std::string& name,
                                                                               const std::string& version) {
  auto mine = FetchWdlPrivateInfo(c, scope, name, version);
  // Success alone is not enough: a payload with a blank name falls through to the public library.
  if (mine && Named(*mine)) return std::optional<InfoPayload>(std::move(*mine));
  // A workflow whose detail or answer is past its bounds is found, not missing.
  if (!mine && Refused(mine.error())) return tl::unexpected(std::move(mine.error()));
  auto pub = FetchWdlPublicInfo(c, scope, name, version);
  if (pub && Named(*pub)) return std::optional<InfoPayload>(std::move(*pub));
  if (!pub && Refused(pub.error())) return tl::unexpected(std::move(pub.error()));
  // Without a version, a miss in both places is a successful result holding nothing, and the two
  // errors are dropped.
  if (text::TrimSpace(version).empty()) return std::optional<InfoPayload>();
  // A null pointer tells the callee that this lookup succeeded but named no workflow. The pointers
  // refer to local results and are valid only during the call.
  return tl::unexpected(WdlLookupErrForVersion(c, scope.project, name, version, mine ? nullptr : &mine.error(),
                                               pub ? nullptr : &pub.error()));
}

codes::CliError WdlLookupErrForVersion(client::Client& c, const std::string& project, const std::string& name,
                                       const std::string& version, const codes::CliError* private_err,
                                       const codes::CliError* public_err) {
  // An error that already blames the version wins, the project's before the public one. These
  // tests cost nothing, so they precede the list requests below.
  if (WdlErrIsVersionNotFound(private_err)) return *private_err;
  if (WdlErrIsVersionNotFound(public_err)) return *public_err;
  // If the name is listed, the workflow exists and the version must be what is missing, whatever
  // the two lookups reported.
  if (WdlWorkflowNameListed(c, project, name)) return VersionNotFound(codes::kPublicWdlDetailFailed, name, version);
  // For an unlisted name the project's error is preferred, then the public one. With neither
  // present, the version is reported missing.
  if (private_err != nullptr) return *private_err;
  if (public_err == nullptr) return VersionNotFound(codes::kPublicWdlDetailFailed, name, version);
  return *public_err;
}

bool WdlErrIsVersionNotFound(const codes::CliError* err) {
  if (err == nullptr) return false;
  // The structured "error" member is searched first and the message text second, so either place
  // is enough.
  if (err->data.is_object()) {
    const jsonv::Value* e = err->data.get("error");
    if (e != nullptr && e->is_string() && e->as_string().find(kVersionMissing) != std::string::npos) return true;
  }
  return err->Error().find(kVersionMissing) != std::string::npos;
}

bool WdlWorkflowNameListed(client::Client& c, const std::string& project, const std::string& name) {
  // Only the total matters, so one record per page keeps the answer small.
  const ListRequest mine = BuildWdlListParams({.project = project, .name = name, .page = 1, .page_size = 1});
  // A failed project listing does not end the check; the public list is still asked.
  if (auto page = FetchWdlListPage(c, mine.path, mine.query, false); page && page->total > 0) return true;
  const ListRequest pub = BuildWdlListParams({.is_public = true, .name = name, .page = 1, .page_size = 1});
  auto page = FetchWdlListPage(c, pub.path, pub.query, true);
  // A failed public listing reads as not listed, which leaves the caller with the errors it
  // already holds.
  return page && page->total > 0;
}

}  // namespace wdl
