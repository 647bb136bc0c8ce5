#pragma once
// A task's shell run log, its sub-task detail and the cells of its result
// notebook.
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "client/client.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace task {

inline constexpr const char* kShellLogsPath = "/mirabook/api/vorn/task/logs/";
inline constexpr const char* kSubTaskDetailPath = "/mirabook/api/vorn/offline/subTask/get/";
inline constexpr const char* kNotebookPath = "/mirabook/api/ipynb/content";

// POST {"projectId": project} for the task's log, with the domain headers of
// that project, idempotent, whatever the answer code. The text is "message",
// else "msg"; an answer code of 500 gives "". A client error comes back
// unchanged; a body that does not decode fails with 81301
// {"error": "unmarshal shell logs: ..."}.
tl::expected<std::string, codes::CliError> FetchShellLogs(client::Client& http, const std::string& task_id,
                                                          const std::string& project);

// The result notebook path of a task's detail ("" when the body does not
// decode or holds none). A client error comes back unchanged.
tl::expected<std::string, codes::CliError> FetchResultPath(client::Client& http, const std::string& task_id);

struct NotebookOutput {
  std::vector<std::string> text;
};

struct NotebookCell {
  std::string cell_type;
  std::optional<std::vector<std::string>> source;  // none: null in the output
  std::vector<NotebookOutput> outputs;
};

// The cells of the notebook at `path`: none when the answer has no data.
// Undecodable data fails with 81101 {"error": "unmarshal notebook: ..."}; a
// client error comes back unchanged.
using NotebookCells = std::optional<std::vector<NotebookCell>>;
tl::expected<NotebookCells, codes::CliError> FetchOfflineNotebook(client::Client& http, const std::string& path);
tl::expected<NotebookCells, std::string> DecodeNotebook(const jsonv::Value& data);

// The cells as the program's JSON output writes them: null for none; a
// cell's empty outputs and an output's empty text are left out.
jsonv::Value NotebookCellsValue(const NotebookCells& cells);

// Each source text and then each output text of every cell, in order, each
// followed by a line feed.
std::string NotebookPlainText(const NotebookCells& cells);

}  // namespace task
