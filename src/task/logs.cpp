/*
 * Reads a task's shell log and the cells of its result notebook, and renders those cells as JSON
 * or plain text. The notebook takes two requests: FetchResultPath finds its path from the task id,
 * and FetchOfflineNotebook loads the cells at a path. DecodeNotebook turns the answer into
 * optional cells, whose "none" state is carried through to NotebookCellsValue and
 * NotebookPlainText. Nothing is shared between calls.
 */
#include "task/logs.h"

#include "client/text.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"
#include "task/text_list.h"

namespace task {


namespace {

using Status = jsonv::MemberStatus;

Status DecodeCell(const jsonv::Object& o, NotebookCell& cell) {
  VORN_TRY(jsonv::ReadText(o, "cell_type", cell.cell_type));
  // The optional is stored as it comes, because NotebookCellsValue writes a source that is none
  // differently from an empty one.
  VORN_TRY_ASSIGN(cell.source, TextList(o, "source"));
  const jsonv::Value* outputs = o.find("outputs");
  if (outputs == nullptr) return {};
  auto read = [](const jsonv::Object& out, NotebookOutput& n) -> Status {
    VORN_TRY_ASSIGN(auto t, TextList(out, "text"));
    // Outputs make no such distinction: a text that is none becomes an empty list, which the JSON
    // output then omits.
    n.text = t.value_or(std::vector<std::string>{});
    return {};
  };
  VORN_TRY_ASSIGN(cell.outputs, jsonv::ReadList<NotebookOutput>(*outputs, "outputs", "output", read));
  return {};
}

jsonv::Value TextArray(const std::vector<std::string>& texts) {
  jsonv::Array a;
  for (const auto& t : texts) a.emplace_back(t);
  return a;
}

}  // namespace

tl::expected<std::string, codes::CliError> FetchShellLogs(client::Client& http, const std::string& task_id,
                                                          const std::string& project) {
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectId", project);
  // The answer code check is skipped here because the code is read below, where 500 stands for an
  // empty log and not for a failure.
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "POST", kShellLogsPath + client::PathSegmentEscape(task_id),
                                      {client::WithBody(std::move(body)), client::WithIdempotent(true),
                                       client::WithSkipCodeCheck(), client::WithDomain(),
                                       client::WithDomainProject(project)}));
  std::string message, msg;
  int64_t code = 0;
  auto decoded = resp.ParseBody().and_then([&](const jsonv::Value* v) -> Status {
    // A null answer leaves message, msg and code at their initial values, so the log comes out as
    // "".
    if (v->is_null()) return {};
    VORN_TRY_ASSIGN(auto o, jsonv::AsObject(*v, "(answer)"));
    VORN_TRY(jsonv::ReadText(*o, "message", message));
    VORN_TRY(jsonv::ReadText(*o, "msg", msg));
    return jsonv::ReadInt(*o, "code", code);
  });
  // An empty body is let through even when parsing it fails: the texts are still empty then, and
  // the caller gets an empty log.
  if (!resp.RawBody.empty() && !decoded) {
    return tl::unexpected(
        codes::New(codes::kTaskLogFailed, codes::ErrorDetail("unmarshal shell logs: " + decoded.error())));
  }
  // With message "" and msg "done" the result is "done"; with code 500 it is "" whatever the texts
  // hold.
  std::string text = message.empty() ? msg : message;
  return code == 500 ? std::string() : text;
}

tl::expected<std::string, codes::CliError> FetchResultPath(client::Client& http, const std::string& task_id) {
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "GET", kSubTaskDetailPath + client::PathSegmentEscape(task_id),
                                      {client::WithDomain(), client::WithIdempotent(true)}));
  auto body = resp.ParseBody();
  // From here on every unexpected shape gives "", so a caller cannot tell an unreadable answer
  // from a task without a result path. Only a client error is reported.
  if (!body || !(*body)->is_object()) return std::string();
  // "result" is looked up in the whole parsed body, not in resp.Data as the notebook request does.
  const jsonv::Value* result = (*body)->get("result");
  if (result == nullptr || !result->is_object()) return std::string();
  std::string path;
  if (!jsonv::ReadText(result->as_object(), "resultPath", path)) return std::string();
  return path;
}

tl::expected<NotebookCells, std::string> DecodeNotebook(const jsonv::Value& data) {
  if (data.is_null()) return std::nullopt;
  VORN_TRY_ASSIGN(auto o, jsonv::AsObject(data, "(data)"));
  const jsonv::Value* cells = o->find("cells");
  // Missing or null "cells" is none, while an empty list is a present list without cells;
  // NotebookCellsValue writes null for the first and an empty array for the second.
  if (cells == nullptr || cells->is_null()) return std::nullopt;
  VORN_TRY_ASSIGN(auto list, jsonv::ReadList<NotebookCell>(*cells, "cells", "cell", DecodeCell));
  return NotebookCells(std::move(list));
}

tl::expected<NotebookCells, codes::CliError> FetchOfflineNotebook(client::Client& http, const std::string& path) {
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "GET", kNotebookPath,
                                      {client::WithQuery({{"path", {path}}}), client::WithDomain(),
                                       client::WithIdempotent(true)}));
  if (!resp.Data) return std::nullopt;
  auto cells = DecodeNotebook(*resp.Data);
  if (!cells) {
    return tl::unexpected(codes::New(codes::kTaskInfoFailed, codes::ErrorDetail("unmarshal notebook: " + cells.error())));
  }
  return std::move(*cells);
}

jsonv::Value NotebookCellsValue(const NotebookCells& cells) {
  if (!cells) return nullptr;
  jsonv::Array out;
  for (const auto& c : *cells) {
    jsonv::Object cell = jsonv::Object::Record();
    cell.set("cell_type", c.cell_type);
    cell.set("source", c.source ? TextArray(*c.source) : jsonv::Value());
    if (!c.outputs.empty()) {
      jsonv::Array outputs;
      for (const auto& o : c.outputs) {
        jsonv::Object output = jsonv::Object::Record();
        // An output without text still adds an empty object, so the number and order of outputs
        // stay as decoded.
        if (!o.text.empty()) output.set("text", TextArray(o.text));
        outputs.emplace_back(std::move(output));
      }
      cell.set("outputs", std::move(outputs));
    }
    out.emplace_back(std::move(cell));
  }
  return out;
}

std::string NotebookPlainText(const NotebookCells& cells) {
  std::string out;
  if (!cells) return out;
  for (const auto& c : *cells) {
    // A source that is none adds no line. A cell with source "a", "b" and one output "c" gives
    // "a", "b" and "c", each ended by a line feed.
    for (const auto& line : c.source.value_or(std::vector<std::string>{})) out += line + "\n";
    for (const auto& o : c.outputs) {
      for (const auto& line : o.text) out += line + "\n";
    }
  }
  return out;
}

}  // namespace task
