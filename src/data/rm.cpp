#include "data/rm.h"

#include <iostream>
#include <sstream>

#include "client/client.h"
#include "config/config.h"
#include "data/helpers.h"
#include "data/path.h"
#include "data/remove_body.h"

namespace data {
namespace {

output::EmitResult EmitOutcome(const RmOptions& o, int64_t count, const std::string& message) {
  jsonv::Object payload;
  payload.set("total_count", jsonv::Value(static_cast<long long>(count)));
  std::vector<output::Option> opts = {output::WithOutput(o.format), output::WithExitCode(0),
                                      output::WithMessage(message), output::WithTable(output::LineTable(message))};
  if (o.out) opts.push_back(output::WithWriter(*o.out));
  return output::Emit(jsonv::Value(std::move(payload)), opts);
}

// The first word of one line of the answer; end of input gives "".
std::string ReadAnswer(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return "";
  std::istringstream words(line);
  std::string first;
  words >> first;
  return first;
}

}  // namespace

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

bool RmAsksConfirmation(const std::string& format) { return format != "json" && format != "ndjson"; }

output::EmitResult RunRm(config::Config* cfg, client::Client* http, const RmOptions& o) {
  if (!http) return tl::unexpected(codes::Error(codes::New(99999, codes::ErrorDetail("http client not available"))));
  const std::vector<std::string> paths = ResolveRmPaths(cfg ? cfg->DataCwd : std::string(), o.argument);
  auto [zone, project] = ZoneProjectFromCfg(cfg);
  const client::Context ctx = client::WithModule({}, "data");

  int64_t count = 0;
  if (!paths.empty()) {
    CountRequestBody body{project, paths, zone};
    auto resp = http->Do(ctx, "POST", kRemoveDirectoryPath,
                         {client::WithBody(body.ToJSON()), client::WithDomain(), client::WithIdempotent(true)});
    if (!resp) return tl::unexpected(codes::Error(resp.error()));
    // An answer without a readable count deletes nothing.
    count = ReadCountAnswer(resp->Data, CountText::Leading).value_or(0);
  }
  if (count <= 0) return EmitOutcome(o, 0, "no files found or no permission " + o.argument);

  std::ostream& out = o.out ? *o.out : std::cout;
  if (RmAsksConfirmation(o.format)) {
    out << count << " file(s) you have permission to delete will be removed and cannot be recovered. "
        << "Confirm deletion? [y/N] " << std::flush;
    if (!ConfirmYes(ReadAnswer(o.in ? *o.in : std::cin))) {
      out << "deletion canceled\n" << std::flush;
      return {};
    }
  }

  DeleteRequestBody body{project, paths, zone};
  auto resp = http->Do(ctx, "POST", kRemoveDirectoryPath, {client::WithBody(body.ToJSON()), client::WithDomain()});
  if (!resp) return tl::unexpected(codes::Error(resp.error()));
  return EmitOutcome(o, count, "deleting " + std::to_string(count) + " file(s) (including folders)");
}

}  // namespace data
