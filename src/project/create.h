#pragma once
// Creating a personal project: list values split at commas, tags and omics
// checked against the platform dictionary, the save call, the times of the
// result and its payload.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "project/catalog.h"

namespace client {
class Client;
}

namespace project {

// The resolved inputs of `vorn project create`; name, group and description
// are used as given (untrimmed).
struct ProjectCreateParams {
  std::string Name;
  std::string BillingGroup;
  std::vector<std::string> Tags;
  std::vector<std::string> Omics;
  std::string Desc;
};

// The dictionary item of each given tag, in order: "primary:secondary" by
// the exact trimmed primary and the secondary's catalogue key (a later entry
// wins), a bare tag by its catalogue key (the first item wins).
// 40208 "tag %q is not a preset value" for the first unknown tag.
tl::expected<std::vector<std::string>, codes::CliError> ResolveTagsAgainst(const std::vector<DictEntry>& entries,
                                                                           const std::vector<std::string>& tags);
// The technology code of each given value, in order: a code as it is, else
// by the catalogue key of an alias (a later entry wins).
// 40209 "omics %q is not a preset value" for the first unknown value.
tl::expected<std::vector<std::string>, codes::CliError> ResolveOmicsAgainst(const std::vector<DictEntry>& entries,
                                                                            const std::vector<std::string>& omics);

// The same after fetching the list (no request without values); a failed
// fetch: 40208 "fetch tags dict: %v" / 40209 "fetch omics dict: %v".
tl::expected<std::vector<std::string>, codes::CliError> ResolveProjectCreateTags(client::Client& c,
                                                                                 const std::vector<std::string>& tags);
tl::expected<std::vector<std::string>, codes::CliError> ResolveProjectCreateOmics(client::Client& c,
                                                                                  const std::vector<std::string>& omics);

// The saveProject body; projectExtra only with tags or omics.
jsonv::Value BuildSaveProjectBody(const ProjectCreateParams& p, const std::string& zone,
                                  const std::string& billing_code, const std::vector<std::string>& tags,
                                  const std::vector<std::string>& research_directions);

// POST saveProject once (never retried: it is not idempotent) with the domain
// headers of the current project and `zone`; the new project's code, trimmed.
// The client's error unchanged; a data that is no JSON text or an empty code:
// 40201, with a hint that the project may exist already.
tl::expected<std::string, codes::CliError> SaveProject(client::Client& c, const jsonv::Value& body,
                                                       const std::string& zone);

// The failure of a step after the platform created project `code`: 40201
// with `error`, `project_id` and a hint not to create it again.
codes::CliError CreatedButFailed(const std::string& code, const std::string& error);

// "2026-06-25 10:00:00" in the local zone -> "2026-06-25T02:00:00Z" (UTC);
// other text comes back trimmed.
std::string NormalizeProjectCreateTime(std::string_view text);
// RFC 3339 -> "2026-06-25 10:00:00" in the local zone; other text unchanged.
std::string FormatProjectCreateTime(const std::string& text);
// The instant in UTC, RFC 3339 with whole seconds.
std::string UTCTime(std::chrono::system_clock::time_point t);

struct ProjectCreateOutput {
  std::string ProjectID;     // project_id
  std::string ProjectName;   // project_name
  std::string Region;        // region
  std::string BillingGroup;  // billing_group
  std::string Description;   // description
  std::vector<std::string> Tags;  // tags ([] when none)
  std::string CreateTime;    // create_time
  std::string Owner;         // owner
};
jsonv::Value ProjectCreateOutputValue(const ProjectCreateOutput& o);

}  // namespace project
