#pragma once
// The user's available regions and the look-ups that go with them: the list
// cached in the configuration (filled from the platform's region dictionary
// while it is empty), matching what a user typed against it, and the user's
// most recently used project in the current region.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "client/client.h"
#include "codes/cli_error.h"
#include "config/config.h"
#include "config/regions.h"
#include "jsonv/value.h"

namespace auth {

// The user's available regions, in the order of the configured list or of the
// platform's answer. A non-empty `available_regions` is used as it is (each
// entry's zone derived through the built-in table); an empty one is fetched
// from the region dictionary, stored in `cfg` and saved. Never fails: a failed
// fetch gives an empty list, a failed save is ignored. `cfg` may be null.
std::vector<config::RegionRecord> EnsureAvailableRegions(config::Config* cfg, client::Client& c,
                                                         const client::Context& base = {});

// The enabled regions of the platform's region dictionary, in its order.
tl::expected<std::vector<config::RegionRecord>, codes::CliError> FetchAvailableRegions(client::Client& c,
                                                                                       const client::Context& base = {});

// The zone code of the first region of `regions` that `input` names (trimmed,
// compared in Unicode lower case against the zone, the display name and both
// names of the built-in row); nullopt when none does. The result is always a
// zone of `regions`, never the input.
std::optional<std::string> MatchRegionInput(std::string_view input, const std::vector<config::RegionRecord>& regions,
                             std::string_view lang);

// The user's most recently used project in the region the request names (the
// configuration's current region and no project unless changed in memory).
struct DefaultProject {
  std::string code;
  std::string name;
  std::string zone;
};
// All three texts empty when the user has no project there.
tl::expected<DefaultProject, codes::CliError> FetchDefaultProjectCode(client::Client& c,
                                                                      const client::Context& base = {});

// The decoders of the two answers' `data` (exposed for tests). Member names
// match without regard to case; null leaves a field empty; a member of
// another JSON type fails the whole answer.
tl::expected<std::vector<config::RegionRecord>, std::string> DecodeRegionDict(const jsonv::Value& data);
tl::expected<DefaultProject, std::string> DecodeProjectPage(const jsonv::Value& data);

}  // namespace auth
