/*
 * Speaks to the platform in two steps: one request opens a transfer for a list of records and
 * yields a task id, the other asks for the command belonging to a task id and a list of file
 * statuses. Both start from the same base body, go through one POST helper and read the answer's
 * data leniently into a struct. The public functions then decide which empty fields are errors.
 */
#include "transfer/raysync.h"

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/helpers.h"
#include "jsonv/members.h"

namespace transfer {
namespace {


jsonv::Object BaseBody(config::Config* cfg, const std::string& target) {
  const auto [zone, project] = data::ZoneProjectFromCfg(cfg);
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectId", project);
  body.set("zone", zone);
  body.set("target", target);
  return body;
}

tl::expected<client::Response, codes::CliError> Post(client::Client& http, const char* path, jsonv::Object body) {
  return http.Do(client::WithModule({}, "data"), "POST", path,
                 {client::WithBody(jsonv::Value(std::move(body))), client::WithDomain()});
}

// The answer's data as an object; nullptr when it holds none.
tl::expected<const jsonv::Object*, std::string> DataObject(const client::Response& r) {
  // Absent data and a JSON null are treated alike and are not an error at this point; data that is
  // present goes to AsObject, whose failure is passed on.
  if (!r.Data || r.Data->is_null()) return nullptr;
  return jsonv::AsObject(*r.Data, "data");
}

// Stops at the first field that cannot be read, so `f` may be half filled on failure.
jsonv::MemberStatus ReadFileStatus(const jsonv::Object& o, RaysyncFileStatus& f) {
  VORN_TRY(jsonv::ReadText(o, "path", f.path));
  return jsonv::ReadText(o, "status", f.status);
}

tl::expected<RaysyncTransfer, std::string> ReadTransfer(const client::Response& r) {
  RaysyncTransfer t;
  VORN_TRY_ASSIGN(const jsonv::Object* obj, DataObject(r));
  // No data gives an empty transfer rather than an error; StartRaysyncTransfer then refuses it for
  // its empty task id.
  if (obj == nullptr) return t;
  VORN_TRY(jsonv::ReadText(*obj, "task_id", t.task_id));
  // A missing "files" member leaves the list empty, and the transfer still counts as read.
  if (const jsonv::Value* files = obj->find("files"); files != nullptr) {
    VORN_TRY_ASSIGN(t.files, jsonv::ReadList<RaysyncFileStatus>(*files, "files", "file", ReadFileStatus));
  }
  return t;
}

tl::expected<RaysyncCommand, std::string> ReadCommand(const client::Response& r) {
  RaysyncCommand c;
  VORN_TRY_ASSIGN(const jsonv::Object* obj, DataObject(r));
  // As with a transfer, missing data yields an empty struct, which RequestRaysyncCommand turns
  // into the empty-command error.
  if (obj == nullptr) return c;
  VORN_TRY(jsonv::ReadText(*obj, "command", c.command));
  VORN_TRY(jsonv::ReadText(*obj, "command_type", c.command_type));
  return c;
}

// Works for any item type with a ToJSON method, which lets metadata records and file statuses
// share it; an empty vector gives an empty array.
template <class T>
jsonv::Value JSONList(const std::vector<T>& items) {
  jsonv::Array list;
  list.reserve(items.size());
  for (const auto& item : items) list.push_back(item.ToJSON());
  return jsonv::Value(std::move(list));
}

codes::CliError Failure(int code, const std::string& error) { return codes::New(code, codes::ErrorDetail(error)); }

}  // namespace

// Writes the same two keys that ReadFileStatus reads, so statuses taken from a transfer answer can
// be sent back in the command request.
jsonv::Value RaysyncFileStatus::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("path", path);
  o.set("status", status);
  return jsonv::Value(std::move(o));
}

tl::expected<RaysyncTransfer, codes::CliError> StartRaysyncTransfer(config::Config* cfg, client::Client& http,
                                                                    const std::vector<data::MetaQueryRecord>& records,
                                                                    const std::string& target) {
  jsonv::Object body = BaseBody(cfg, target);
  body.set("files", JSONList(records));
  VORN_TRY_ASSIGN(auto answer, Post(http, kRaysyncTransferPath, std::move(body)));
  auto transfer = ReadTransfer(answer);
  // An answer that arrived but cannot be read becomes a system error carrying the reason, whereas
  // a failed request has already returned its own error above.
  if (!transfer) return tl::unexpected(Failure(codes::kSystemError, "unmarshal raysync transfer response: " + transfer.error()));
  // The command request needs the id, so a transfer without one is refused here even if it lists
  // files.
  if (transfer->task_id.empty()) {
    return tl::unexpected(Failure(codes::kRaysyncNoTaskID, "server returned empty raysync transfer task id"));
  }
  return std::move(*transfer);
}

tl::expected<RaysyncCommand, codes::CliError> RequestRaysyncCommand(config::Config* cfg, client::Client& http,
                                                                    const std::string& task_id,
                                                                    const std::string& target,
                                                                    const std::vector<RaysyncFileStatus>& ready) {
  jsonv::Object body = BaseBody(cfg, target);
  body.set("task_id", task_id);
  body.set("files", JSONList(ready));
  VORN_TRY_ASSIGN(auto answer, Post(http, kRaysyncCommandPath, std::move(body)));
  auto command = ReadCommand(answer);
  if (!command) return tl::unexpected(Failure(codes::kSystemError, "unmarshal raysync cmd response: " + command.error()));
  // Tested before the type gets its default, so an answer with neither field fails instead of
  // coming back as an empty shell command.
  if (command->command.empty()) {
    return tl::unexpected(Failure(codes::kDownloadEmptyCommand, "server returned empty raysync command"));
  }
  // Only an empty type is filled in; any other value is passed on unchecked for the caller to
  // interpret.
  if (command->command_type.empty()) command->command_type = "shell";
  return std::move(*command);
}

}  // namespace transfer
