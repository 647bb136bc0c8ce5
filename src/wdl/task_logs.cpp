/*
 * Fetches the log text of one job step and the files a shard left behind, and turns both answers
 * into plain values. Each fetch sends one POST through the client, ends early when the answer
 * carries no data, and otherwise hands the data to a decoder that makes no request itself. The
 * file listing comes back unfiltered; the name test at the end is for callers that want to hide
 * bookkeeping entries.
 */
#include "wdl/task_logs.h"

#include <string_view>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "jsonv/members.h"
#include "wdl/task_list.h"

namespace wdl {
namespace {

// Compared as whole, case-sensitive names, so the order here has no meaning.
constexpr std::string_view kBookkeeping[] = {
    "script", "script.check", "script.submit", "script.yaml",   "rc",          "stderr",       "stderr.check",
    "stderr.qsub", "stderr.submit", "stdout", "stdout.submit", "stdout.check", "biocomputing_tat_info",
    "biocomputing_stat_info"};

}  // namespace

// Unwraps one level only: {"data":"x"} gives x, while {"data":{"data":"x"}} gives the inner object
// as JSON text. An object without the member is written out whole.
std::string ExtractLogContent(const jsonv::Value& data) {
  const jsonv::Value* v = &data;
  if (data.is_object()) {
    // A member `data` that is present, null included, is the text.
    if (const jsonv::Value* inner = data.as_object().find("data")) v = inner;
  }
  if (v->is_string()) return v->as_string();
  if (v->is_null()) return "";
  // With HTML escaping off, characters such as < and & in a log stay readable.
  return jsonv::Write(*v, {.indent = false, .escape_html = false});
}

tl::expected<std::string, codes::CliError> FetchJobStepLogContent(client::Client& c, const std::string& task_id,
                                                                  const std::string& path,
                                                                  const std::string& log_type) {
  // Only page 1 is requested, whatever the answer says about further pages.
  VORN_TRY_ASSIGN(auto resp, c.Do({}, "POST", "/api/task/bioc/queryJobStepOutput",
                                  {client::WithQuery({{"taskId", {task_id}},
                                                      {"path", {path}},
                                                      {"logtype", {log_type}},
                                                      {"page", {"1"}},
                                                      {"limit", {"2000"}}}),
                                   client::WithDomain(), client::WithIdempotent(true)}));
  // No data means an empty log, not an error.
  if (!resp.Data) return std::string();
  return ExtractLogContent(*resp.Data);
}

// All or nothing: the first entry that does not fit discards the list. Missing or null fields keep
// their defaults, so {"fileName":"a"} becomes a file of size 0, and a null entry still takes its
// place in the result.
tl::expected<std::vector<IntermediateFile>, std::string> DecodeIntermediateFiles(const jsonv::Value& data) {
  std::vector<IntermediateFile> out;
  if (data.is_null()) return out;
  if (!data.is_array()) return tl::unexpected(std::string("cannot read ") + jsonv::KindName(data) + " as a list");
  VORN_TRY(jsonv::CheckPageRecords(data.as_array().size()));
  for (const auto& item : data.as_array()) {
    IntermediateFile f;
    if (item.is_object()) {
      const jsonv::Object& o = item.as_object();
      if (const jsonv::Value* v = o.find("fileName"); v != nullptr && !v->is_null()) {
        if (!v->is_string()) return tl::unexpected("fileName is " + std::string(jsonv::KindName(*v)));
        f.file_name = v->as_string();
      }
      if (const jsonv::Value* v = o.find("fileSize"); v != nullptr && !v->is_null()) {
        auto size = jsonv::ExactInt64(*v);
        // Failing here keeps an unreadable size from passing as 0, which would look like an empty
        // file.
        if (!size) return tl::unexpected(std::string("fileSize is no 64-bit integer"));
        f.file_size = *size;
      }
      if (const jsonv::Value* v = o.find("isDirectory"); v != nullptr && !v->is_null()) {
        if (!v->is_bool()) return tl::unexpected("isDirectory is " + std::string(jsonv::KindName(*v)));
        f.is_directory = v->as_bool();
      }
    } else if (!item.is_null()) {
      return tl::unexpected("an entry is " + std::string(jsonv::KindName(item)));
    }
    out.push_back(std::move(f));
  }
  return out;
}

tl::expected<IntermediateList, codes::CliError> FetchIntermediateFiles(client::Client& c, const std::string& task_id,
                                                                       const std::string& path) {
  VORN_TRY_ASSIGN(auto resp, c.Do({}, "POST", "/api/task/bioc/getFiles",
                                  {client::WithQuery({{"taskId", {task_id}}, {"path", {path}}}), client::WithDomain(),
                                   client::WithIdempotent(true)}));
  IntermediateList list;
  if (!resp.Data) return list;
  auto files = DecodeIntermediateFiles(*resp.Data);
  if (!files) {
    return tl::unexpected(
        codes::New(codes::kTaskLogFailed, codes::ErrorDetail("unmarshal intermediate: " + files.error())));
  }
  list.files = std::move(*files);
  // The undecoded data stays beside the files, so members the decoder ignores still reach the
  // caller.
  list.raw = *resp.Data;
  return list;
}

bool IsBookkeepingFile(const std::string& name) {
  for (std::string_view b : kBookkeeping) {
    if (name == b) return true;
  }
  return false;
}

}  // namespace wdl
