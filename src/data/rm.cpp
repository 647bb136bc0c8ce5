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

tl::expected<void, codes::Error> Remove(const config::Config* cfg, client::Client& http,
                                        const std::vector<std::string>& paths) {
  auto [zone, project] = ZoneProjectFromCfg(cfg);
  DeleteRequestBody body{project, paths, zone};
  VORN_TRY(http.Do(client::WithModule({}, "data"), "POST", kRemoveDirectoryPath,
                   {client::WithBody(body.ToJSON()), client::WithDomain()}));
  return {};
}

}  // namespace data
