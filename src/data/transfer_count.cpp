#include "data/transfer_count.h"

#include "client/client.h"
#include "data/helpers.h"
#include "data/remove_body.h"

namespace data {

tl::expected<int64_t, codes::CliError> CountTransferFiles(config::Config* cfg, client::Client* http,
                                                          const std::vector<std::string>& paths, int fail_code) {
  if (paths.empty()) return 0;
  if (!http) return tl::unexpected(codes::New(fail_code, codes::ErrorDetail("http client not available")));
  auto [zone, project] = ZoneProjectFromCfg(cfg);
  CountRequestBody body{project, paths, zone};
  auto resp = http->Do(client::WithModule({}, "data"), "POST", kRemoveDirectoryPath,
                       {client::WithBody(body.ToJSON()), client::WithDomain(), client::WithIdempotent(true)});
  if (!resp) return tl::unexpected(codes::New(fail_code, codes::ErrorDetail(resp.error().Error())));
  auto count = ReadCountAnswer(resp->Data, CountText::Strict);
  if (!count) {
    return tl::unexpected(codes::New(fail_code, codes::ErrorDetail("file count not readable from the answer")));
  }
  return *count;
}

}  // namespace data
