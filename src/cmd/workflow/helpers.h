#pragma once
// What the workflow commands share in the command tree: the flags several
// of them declare, the look-up inputs of info and check_parameter, the
// reader of a y/N answer and the schema and table of a batch of results.
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "cmd/command.h"
#include "wdl/resolve.h"

namespace cmd {

// --output/-o, "Output file path". On tasks, start, cancel, task_info and
// task_log the command's own --output takes the global flag's place: its
// value is the output format (no file is written).
FlagDef WdlOutputDef(Shown shown = Shown::Both);

// The task id of task_info, task_log and start: the positional argument, a
// required parameter of the schema.
FlagDef WdlTaskIDDef();

// The output schema of a batch action: the `top` fields, then
// "items": [{the `item` fields}] and "summary": {"success": "int", "failed": "int"}.
jsonv::Value WdlBatchOutputSchema(std::initializer_list<std::pair<const char*, const char*>> top,
                                  std::initializer_list<std::pair<const char*, const char*>> item);

// What info and check_parameter look up, from --name, --version and
// --public merged with the --json input (a flag wins unless it is empty; an
// explicit --public=false wins too). Only JSON text counts for the name and
// the version and only a JSON boolean for public. An unreadable --json input
// fails with code 2.
struct WdlInfoQuery {
  std::string name;
  std::string version;
  bool is_public = false;
};
tl::expected<WdlInfoQuery, codes::Error> ResolveWdlInfoParams(const cli::Command& c);

// The project and the viewer the detail look-ups work for.
wdl::LookupScope WdlLookupScope(const Run& run, const std::string& project);

// The first word of one line of the answer, leading blanks skipped and the
// word ending at a blank, carriage return or line end; "" for an empty line
// or the end of input. The rest of the line is consumed.
std::string ReadWdlConfirmWord(std::istream& in);

// The non-empty `records` list of a listing's payload; otherwise writes what
// stands in for the table (a payload that is no object in its text form,
// "暂无数据" for no records) and gives null.
const jsonv::Array* WdlListRecords(std::ostream& w, const jsonv::Value& payload);

// One object of a batch action and its outcome.
struct WdlBatchResultRow {
  std::string ID;
  std::string Status;   // "success"; any other text is a failure
  std::string Message;  // "-" or the reason
};

// A list table (id_header, Status, Message) with "Success" or "Failed" per
// row, in the order given and uncut, then an empty line and
// "Total: <n> succeeded, <m> failed".
void RenderWdlBatchResultTable(std::ostream& w, const std::string& id_header,
                               const std::vector<WdlBatchResultRow>& items);

}  // namespace cmd
