/*
 * Asks the platform how many files a set of paths holds and reads the number from the answer.
 * RequestFileCount returns the raw data with the client's own error; CountTransferFiles builds on
 * it and reports failures under the code its caller chose.
 */
#include "data/transfer_count.h"

#include "client/client.h"
#include "codes/try.h"
#include "data/helpers.h"
#include "data/remove_body.h"

namespace data {

tl::expected<std::optional<jsonv::Value>, codes::CliError> RequestFileCount(const config::Config* cfg,
                                                                            client::Client& http,
                                                                            const std::vector<std::string>& paths) {
  auto [zone, project] = ZoneProjectFromCfg(cfg);
  // The body takes the project first, whereas ZoneProjectFromCfg returns the zone first.
  CountRequestBody body{project, paths, zone};
  VORN_TRY_ASSIGN(auto resp,
                  http.Do(client::WithModule({}, "data"), "POST", kRemoveDirectoryPath,
                          {client::WithBody(body.ToJSON()), client::WithDomain(), client::WithIdempotent(true)}));
  return std::move(resp.Data);
}

tl::expected<int64_t, codes::CliError> CountTransferFiles(config::Config* cfg, client::Client& http,
                                                          const std::vector<std::string>& paths, int fail_code) {
  if (paths.empty()) return 0;
  auto data = RequestFileCount(cfg, http, paths);
  // The client's code is replaced by `fail_code`; its text survives in the details.
  if (!data) return tl::unexpected(codes::New(fail_code, codes::ErrorDetail(data.error().Error())));
  auto count = ReadCountAnswer(*data, CountText::Strict);
  // An unreadable count is an error here, not 0, so it cannot pass for an empty transfer.
  if (!count) {
    return tl::unexpected(codes::New(fail_code, codes::ErrorDetail("file count not readable from the answer")));
  }
  return *count;
}

}  // namespace data
