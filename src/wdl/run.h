#pragma once
// A workflow run from its inputs to its tasks: the balance and price checks,
// the entities' inputs, the workflow's detail, the one submission of the
// batch and the look-up of the tasks it made.
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "wdl/run_submit.h"

namespace client {
class Client;
}

namespace wdl {

// What a run was given.
struct RunRequest {
  std::string project{};
  std::string user{};                 // the signed-in user: the batch's directory is /work/<user>
  std::string name{};                 // the workflow
  std::string version{};              // "" for the latest
  std::string entity{};               // the one entity of the -i values
  std::vector<std::string> inputs{};  // -i key=value; empty ones are ignored
  std::string json_file{};            // inputs by entity in a JSON file
  std::string table_file{};           // inputs by entity in a table (.csv/.tsv/.xlsx)
  std::string output_path{};          // under the batch's directory
};

// What a submitted run reports.
struct RunOutcome {
  jsonv::Value result;  // BatchResult of the ids found
  std::string pending{};              // BatchPendingMessage when no task appeared yet, else ""
};

// Checks and submits, in this order: the balance (81201 "余额不足，操作失败"
// when it is not above 0); the inputs of the first source given (-i, then
// the JSON file, then the table; 30604 "Missing parameter: -i/--input,
// -j/--json or --table" without any, 81201 with the table reader's text for
// a table that cannot be read); the name (30604 "Missing parameter:
// -n/--name"); an entity for every input (30604 "Missing parameter:
// -e/--entity"); the workflow's detail, and for a priced workflow its price
// against the balance (81201 "余额不足，操作失败" when above it). Then the batch
// is submitted once and its tasks looked up with `wait` between the
// look-ups. Failed look-ups and requests come back unchanged.
tl::expected<RunOutcome, codes::CliError> SubmitRun(client::Client& http, RunRequest request,
                                                    const BatchWait& wait);

}  // namespace wdl
