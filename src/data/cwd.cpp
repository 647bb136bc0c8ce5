// `vorn data cd` and `vorn data pwd`: the current remote directory (data_cwd).
#include <ostream>

#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/ls.h"
#include "data/path.h"

namespace data {
namespace {

// `line` replaces the path in the table output only; the payload carries the path in either case.
output::Outcome ShowPath(const std::string& path, int64_t exit_code = 0, const std::string& message = "",
                         const std::string& line = "") {
  jsonv::Object payload;
  payload.set("path", path);
  std::vector<output::Option> opts = {output::WithExitCode(exit_code)};
  if (!message.empty()) opts.push_back(output::WithMessage(message));
  opts.push_back(output::WithTable(output::LineTable(line.empty() ? path : line)));
  return {jsonv::Value(std::move(payload)), std::move(opts)};
}

codes::Error CdError(int code, const std::string& text) {
  return codes::Error(codes::New(code, codes::ErrorDetail(text)));
}

}  // namespace

tl::expected<output::Outcome, codes::Error> RunCd(config::Config& cfg, client::Client& http,
                                                  const std::string& target) {
  const std::string current = CurrentDataDir(cfg.DataCwd);
  const std::string new_path = CdLike(current, target);

  auto store = [&](const std::string& path) -> tl::expected<output::Outcome, codes::Error> {
    // The record is changed first because Save writes what it holds.
    cfg.DataCwd = path;
    if (auto saved = config::Save(cfg); !saved) return tl::unexpected(CdError(codes::kDataCwdFailed, "save config: " + saved.error()));
    return ShowPath(path);
  };
  // The root has no parent to look it up in, so it is stored without asking the server.
  if (new_path == "/") return store(kRootPath);

  std::string trimmed = new_path;
  // The lookup needs a parent and a last name, so a closing slash is dropped for it; `new_path`
  // keeps its own form for storing and showing.
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed.empty()) trimmed = kRootPath;
  auto [parent, name] = SplitParentBasename(trimmed);

  PathResolver resolver(&cfg, http);
  VORN_TRY_ASSIGN(auto found, resolver.QueryByMenuPath(parent, name, true, kDataTypeDirectory));
  // A missing directory is an ordinary outcome with exit code 5, not an Error, and the saved
  // directory stays as it was.
  if (!found) return ShowPath(new_path, 5, "No such file or directory", "No such file or directory");
  return store(new_path);
}

output::Outcome RunPwd(const config::Config& cfg) { return ShowPath(CurrentDataDir(cfg.DataCwd)); }

}  // namespace data
