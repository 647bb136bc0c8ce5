/*
 * Carries out a removal in three steps: turn the argument into paths, count what they cover,
 * delete them. The same path list serves the count and the deletion. Remove uses the count just
 * for its error report, so whether to go on at 0 is up to the caller.
 */
#include "data/rm.h"

#include "client/client.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/helpers.h"
#include "data/path.h"
#include "data/remove_body.h"
#include "data/transfer_count.h"

namespace data {

std::vector<std::string> ResolveRmPaths(const std::string& cwd, const std::string& argument) {
  const std::string current = CurrentDataDir(cwd);
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= argument.size()) {
    size_t comma = argument.find(',', start);
    if (comma == std::string::npos) comma = argument.size();
    // Empty pieces are skipped: "a,,b" gives two paths, and an empty argument gives none.
    if (comma > start) out.push_back(CdLike(current, std::string_view(argument).substr(start, comma - start)));
    start = comma + 1;
  }
  return out;
}

tl::expected<int64_t, codes::Error> CountRemovable(const config::Config* cfg, client::Client& http,
                                                   const std::vector<std::string>& paths) {
  if (paths.empty()) return 0;
  VORN_TRY_ASSIGN(auto data, RequestFileCount(cfg, http, paths));
  // An answer without a readable count deletes nothing.
  return ReadCountAnswer(data, CountText::Leading).value_or(0);
}

codes::CliError DeletionFailure(codes::CliError e, int64_t count) {
  // Gives total_count a place to go. Data that is neither null nor an object stays as it is,
  // without the count.
  if (e.data.is_null()) e.data = jsonv::Value(jsonv::Object::Map());
  std::string text = "deletion failed";
  if (e.data.is_object()) {
    jsonv::Object& details = e.data.as_object();
    const jsonv::Value* msg = details.find("api_msg");
    if (msg != nullptr && msg->is_string() && !msg->as_string().empty()) {
      // Copied before the erase, after which `msg` must no longer be used.
      text = msg->as_string();
      // It is the message now; kept, it would be told twice.
      details.erase("api_msg");
    }
    details.set("total_count", jsonv::Value(static_cast<long long>(count)));
  }
  e.entry.msg_en = text;
  e.entry.msg_zh = text;
  // The row's hint speaks of whatever the answer code names elsewhere (a
  // refused copy, a query path), not of this deletion.
  e.entry.hint_en.clear();
  e.entry.hint_zh.clear();
  return e;
}

tl::expected<void, codes::Error> Remove(const config::Config* cfg, client::Client& http,
                                        const std::vector<std::string>& paths, int64_t count) {
  // The pair comes zone first, while the body takes the project first; both are strings, so a
  // mix-up would still compile.
  auto [zone, project] = ZoneProjectFromCfg(cfg);
  DeleteRequestBody body{project, paths, zone};
  // Sent without the idempotent mark of the metadata query, as this request changes remote data.
  auto done = http.Do(client::WithModule({}, "data"), "POST", kRemoveDirectoryPath,
                      {client::WithBody(body.ToJSON()), client::WithDomain()});
  if (!done) return tl::unexpected(codes::Error(DeletionFailure(std::move(done.error()), count)));
  return {};
}

}  // namespace data
