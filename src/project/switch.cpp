/*
 * Turns the project code or name given for a switch into a checked target and puts it into the
 * configuration. ResolveProjectForSwitch gets the target from FindTarget, which asks for the
 * detail first when it has a code and searches the project list first when it has a name, and then
 * refuses control characters. ApplyProjectSwitch does no checking of its own, so the code it
 * stores should have come through the resolver. The time functions are separate from that path and
 * convert between time points, stored text and display text.
 */
#include "project/switch.h"

#include <ctime>
#include <cstdio>

#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "config/terminal_session.h"
#include "project/detail.h"
#include "text/quote.h"
#include "text/untrusted.h"
#include "timefmt/timefmt.h"
#include "text/trim.h"

namespace project {

namespace {

std::string Trim(std::string_view s) { return std::string(text::Trim(s, text::Blanks::ASCII)); }

// The comparison here, not the keyword search, decides what matches. Both sides lose their
// surrounding ASCII blanks and are then compared case-sensitively, so " p12 " finds "p12" but
// neither "P12" nor "p123".
tl::expected<std::optional<ProjectRecord>, codes::CliError> LookupExact(const PageSource& source,
                                                                        const std::string& input, bool by_code) {
  VORN_TRY_ASSIGN(const auto all, FetchAllProjectRecords(source, input, ""));
  const std::string want = Trim(input);
  for (size_t i = 0; i < all.size(); ++i) {
    // When several records share a name, the first in list order wins.
    if (Trim(by_code ? all.Code(i) : all.Name(i)) == want) return std::optional<ProjectRecord>(all.Record(i));
  }
  return std::optional<ProjectRecord>();
}

// Fills in code, name and zone; any other field of the detail keeps its default.
ProjectDetail FromRecord(const ProjectRecord& r) {
  ProjectDetail d;
  d.Code = r.Code;
  d.Name = r.Name;
  d.Zone = r.Zone;
  return d;
}

// Puts the readable message under "error" and the input that caused it under `key`, which is
// "code" or "name" for the callers here.
codes::CliError Failure(int code, std::string error, const char* key, const std::string& value) {
  jsonv::Object details;
  details.set("error", std::move(error));
  details.set(key, value);
  return codes::New(code, std::move(details));
}

}  // namespace

tl::expected<std::optional<ProjectRecord>, codes::CliError> LookupProjectRecordByExactCode(const PageSource& source,
                                                                                          const std::string& code) {
  return LookupExact(source, code, true);
}

tl::expected<std::optional<ProjectRecord>, codes::CliError> LookupProjectRecordByExactName(const PageSource& source,
                                                                                          const std::string& name) {
  return LookupExact(source, name, false);
}

namespace {

// The target as the server names it, before its code and zone are checked.
tl::expected<ProjectDetail, codes::CliError> FindTarget(client::Client& c, const PageSource& source,
                                                        const std::string& zone, const std::string& id,
                                                        const std::string& name) {
  if (!id.empty()) {
    auto detail = FetchProjectDetail(c, id);
    if (detail) return detail;
    // A 403 is final. Any other failure falls through to the list, and the caller then sees the
    // outcome of that lookup instead of the detail error.
    if (HasHTTPStatus(detail.error(), 403)) {
      return tl::unexpected(Failure(codes::kProjectNoAccess, "current user has no access to project " + id, "code", id));
    }
    VORN_TRY_ASSIGN(auto found, LookupProjectRecordByExactCode(source, id));
    if (!found) return tl::unexpected(Failure(codes::kProjectNotFound, "project " + id + " not found", "code", id));
    return FromRecord(*found);
  }
  VORN_TRY_ASSIGN(auto found, LookupProjectRecordByExactName(source, name));
  if (!found) {
    return tl::unexpected(
        Failure(codes::kProjectNameNoMatch, "no project with exact name " + text::Quote(name) + " in region " + zone, "name", name));
  }
  // The list has already shown that the project exists, so a failed detail request, even a 403, is
  // no error here: the list record stands in.
  auto detail = FetchProjectDetail(c, found->Code);
  if (detail) return detail;
  return FromRecord(*found);
}

}  // namespace

tl::expected<ProjectDetail, codes::CliError> ResolveProjectForSwitch(client::Client& c, const PageSource& source,
                                                                     const std::string& zone, const std::string& id,
                                                                     const std::string& name) {
  auto target = FindTarget(c, source, zone, id, name);
  if (!target) return target;
  // The code is saved and sent in request headers from now on; the zone is
  // shown and compared. Neither may hold a control character.
  for (const auto& [what, value] : {std::pair{"project code", &target->Code}, std::pair{"project zone", &target->Zone}}) {
    // The code is checked before the zone, so it is the one reported when both are bad.
    if (text::HasControl(*value)) {
      return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail(text::ControlRefusal(what, *value))));
    }
  }
  return target;
}

bool ApplyProjectSwitch(config::Config& cfg, const std::string& code) {
  // Must be computed before the assignment below, which would make the two codes equal.
  const bool changed = cfg.CurrentProject != code;
  cfg.CurrentProject = code;
  // Also runs when the code stays the same, so switching to the current project still resets the
  // directory.
  cfg.DataCwd = "/Files";
  // The terminal session belongs to the project, so it survives a switch to the same one.
  if (!changed) return false;
  return config::ClearTerminalSession(cfg);
}

std::string SwitchTime(std::chrono::system_clock::time_point t) {
  return timefmt::FormatUTC(std::chrono::system_clock::to_time_t(t));
}

}  // namespace project

namespace project {

std::string FormatSwitchTime(const std::string& text) {
  if (text.empty()) return text;
  auto local = timefmt::RFC3339ToLocal(text);
  // Nineteen characters reach to the end of the seconds: a local "2024-05-01T08:30:00+02:00"
  // becomes "2024-05-01 08:30:00". The length check also keeps index 10 in range.
  if (!local || local->size() < 19) return text;
  std::string out = local->substr(0, 19);
  out[10] = ' ';
  return out;
}

}  // namespace project
