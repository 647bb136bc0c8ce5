#pragma once
// The inputs of a workflow run: each entity's values by the inputs' short
// names, from -i key=value, a JSON file or a batch input table, then checked
// against the workflow's input rules and put under the full names.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/json.h"
#include "jsonv/value.h"
#include "wdl/input_table.h"
#include "wdl/run_lookups.h"

namespace task {
class ListBody;
}

namespace wdl {

// One input an entity gives: its short name, a view of the text that the
// EntityInputs hold (a table's header, say), and its value.
struct GivenInput {
  std::string_view name;
  jsonv::Value value;
};
using GivenInputs = std::vector<GivenInput>;

struct EntityInputs {
  // Entity ids in submission order; a table may name one entity twice.
  std::vector<std::string> order;
  // The inputs of order[i], by distinct short names. They are made when
  // asked for: a table's cells are converted one row at a time while the
  // request is written, and never held as values all at once. Every run of
  // an entity sends the same inputs: they are asked for once, at its first
  // run. The names stay valid while the EntityInputs do.
  std::function<tl::expected<GivenInputs, codes::CliError>(size_t i)> inputs;
};

// The most values that JSON lists and objects in the cells of one row may
// hold beyond the cells themselves: a cell holds up to jsonv::kMaxValues,
// and a row of several such cells, or a workbook's shared string that many
// cells show, would otherwise decode to gigabytes. A row is converted once,
// whatever the number of its entity's runs, and its values are let go once
// its inputs are written: the request, bounded by itself, bounds the whole.
inline constexpr size_t kMaxRowJSONValues = jsonv::kMaxValues;

// The whole text as one JSON value (white space around it allowed); none when
// it is not JSON ("007", "1.2.3", "", "TRUE"). Only a text whose first byte
// after white space can begin a JSON value is decoded at all.
std::optional<jsonv::Value> TryJSONValue(std::string_view text);

// The rule's text before the first "[", then before the first "(", trimmed:
// "Array[File]" gives "Array", "String (optional)" gives "String".
std::string InputBaseType(std::string_view rule);

// -i values (empty ones already dropped) for the one entity: each split at
// its first "=", the value read with TryJSONValue (else kept as text), a
// later key replacing an earlier one. A value without "=" fails with 81201
// {"error": "参数格式应为 key=value", "input": value}.
tl::expected<EntityInputs, codes::CliError> InputsFromFlags(const std::vector<std::string>& values,
                                                            const std::string& entity);

// A JSON file {entity: {input: value}}, entities in the file's order.
// Unreadable or of another shape: 81201 "不支持该格式JSON文件: ...".
tl::expected<EntityInputs, codes::CliError> InputsFromJSONFile(const std::string& path);

// Rows of a batch input table: the first cell the entity (rows without one
// skipped), the other cells under the header cell of their column ("true"
// and "false" in any case read as booleans, then TryJSONValue), cells beyond
// the header dropped. Every row of an entity sends the inputs of its last
// row. The table is kept and its rows converted when asked for; past
// kMaxRowJSONValues in one row the conversion fails with 81201 "读取表格文件失败:
// too many JSON values: more than 4194304 in the lists and objects of one
// row's cells". A cell under a name that a later column repeats is never
// converted.
EntityInputs InputsFromTable(InputTable table);

// Writes the analyse parameter of every entity, in order, into `body` as
// soon as it is made (the writer's JSON text of the record): required
// inputs must be given, a required input of base type "String" is sent in
// its default text form, every key must be a short name of the workflow,
// and the values go under the full names. A short name that two inputs
// share fails where it is given or one of them is required. `output_dir`
// is the batch's directory ("/work/<user>[/<-o>]"). An entity's inputs
// are made and written once, at its first run; its later runs copy that
// text from where it stands in the body. A body that passes `max_bytes`
// fails as soon as it does, with 81201 "request too large: the runs take
// more than <max_bytes in MiB> MiB". The first failing entity ends it.
tl::expected<void, codes::CliError> WriteAnalyseParams(const EntityInputs& entities, const WorkflowDetail& detail,
                                                       const std::string& output_dir, task::ListBody& body,
                                                       size_t max_bytes = SIZE_MAX);

// "/work/<user>", then "/" and the -o value with one trailing "/" removed
// when it is given; nothing else is checked or normalised.
std::string BatchOutputDir(const std::string& user, const std::string& output_path);

}  // namespace wdl
