#pragma once
// The user's available regions as the project list's --zone filter needs
// them: the configured list, fetched from the region dictionary while empty.
// (The region commands own the same rules; this is the project list's copy
// until both share one helper.)
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "config/regions.h"

namespace client {
class Client;
}
namespace config {
struct Config;
}

namespace project {

// The enabled entries of the region dictionary (zone = value, else code).
tl::expected<std::vector<config::RegionRecord>, codes::CliError> FetchAvailableRegions(client::Client* c);

// available_regions as records; while it is empty, the dictionary's regions,
// stored into the configuration and saved (a save failure is ignored). An
// empty list when there is no client or the fetch fails.
std::vector<config::RegionRecord> EnsureAvailableRegions(client::Client* c, config::Config* cfg);

// The zone of the first region the trimmed input names (case-insensitive):
// its zone, display name, or the built-in Chinese or English name of its zone.
std::optional<std::string> MatchRegionInput(std::string_view input, const std::vector<config::RegionRecord>& regions,
                                            std::string_view lang);

}  // namespace project
