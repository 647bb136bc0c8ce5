#pragma once
// `vorn data rm`: count what a deletion would remove, confirm, delete.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "output/emit.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace data {

// The comma-separated argument resolved against cwd (empty: /Files), empty
// elements skipped, blanks kept, order and repeats kept.
std::vector<std::string> ResolveRmPaths(const std::string& cwd, const std::string& argument);

// Whether the deletion asks first: every format but exactly json and ndjson
// (a mistyped format asks too).
bool RmAsksConfirmation(const std::string& format);

struct RmOptions {
  std::string argument;  // as typed
  std::string format = "table";
  std::istream* in = nullptr;    // the answer to the prompt; standard input when null
  std::ostream* out = nullptr;   // prompt and result; standard output when null
};

// Nothing to delete (count 0 or no path) and a done deletion are emitted
// with {"total_count": n}; a failed count or deletion request is returned as
// the client's CLI error; a declined prompt writes "deletion canceled".
output::EmitResult RunRm(config::Config* cfg, client::Client* http, const RmOptions& o);

}  // namespace data
