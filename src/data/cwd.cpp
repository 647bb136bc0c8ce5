// `vorn data cd` and `vorn data pwd`: the current remote directory (data_cwd).
#include <ostream>

#include "config/config.h"
#include "data/ls.h"
#include "data/path.h"

namespace data {
namespace {

output::EmitResult EmitPath(const std::string& path, const std::string& format, std::ostream* writer,
                            int64_t exit_code = 0, const std::string& message = "",
                            const std::string& line = "") {
  jsonv::Object payload;
  payload.set("path", path);
  std::vector<output::Option> opts = {output::WithOutput(format), output::WithExitCode(exit_code)};
  if (!message.empty()) opts.push_back(output::WithMessage(message));
  opts.push_back(output::WithTable(output::LineTable(line.empty() ? path : line)));
  if (writer) opts.push_back(output::WithWriter(*writer));
  return output::Emit(jsonv::Value(std::move(payload)), opts);
}

codes::Error CdError(int code, const std::string& text) {
  return codes::Error(codes::New(code, codes::ErrorDetail(text)));
}

}  // namespace

output::EmitResult RunCd(config::Config* cfg, client::Client* http, const CdOptions& o) {
  if (!cfg) return tl::unexpected(CdError(10801, "config not loaded"));
  const std::string current = CurrentDataDir(cfg->DataCwd);
  const std::string new_path = CdLike(current, o.target);

  auto store = [&](const std::string& path) -> output::EmitResult {
    cfg->DataCwd = path;
    if (auto saved = config::Save(*cfg); !saved) return tl::unexpected(CdError(10801, "save config: " + saved.error()));
    return EmitPath(path, o.format, o.writer);
  };
  if (new_path == "/") return store(kRootPath);

  std::string trimmed = new_path;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed.empty()) trimmed = kRootPath;
  auto [parent, name] = SplitParentBasename(trimmed);

  if (!http) return tl::unexpected(CdError(99999, "http client not available"));
  PathResolver resolver(cfg, http);
  auto found = resolver.QueryByMenuPath(parent, name, true, kDataTypeDirectory);
  if (!found) return tl::unexpected(codes::Error(found.error()));
  if (!*found) return EmitPath(new_path, o.format, o.writer, 5, "No such file or directory", "No such file or directory");
  return store(new_path);
}

output::EmitResult RunPwd(config::Config* cfg, const std::string& format, std::ostream* writer) {
  if (!cfg) return tl::unexpected(CdError(10801, "config not loaded"));
  return EmitPath(CurrentDataDir(cfg->DataCwd), format, writer);
}

}  // namespace data
