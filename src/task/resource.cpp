/*
 * Turns a machine text into catalogue terms and asks the server for the ids and names a shell task
 * needs. The model text and resource type from ParseResourceFlag feed GetResourceID: the type
 * narrows the query, and the text must then equal a catalogue entry byte for byte.
 * FetchProjectName depends on neither. Server data that does not decode becomes a RunFailed error,
 * while a failed request is passed on as it came.
 */
#include "task/resource.h"

#include <map>
#include <vector>

#include "client/client.h"
#include "codes/try.h"
#include "task/run_failed.h"
#include "data/flex.h"
#include "jsonv/members.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace task {


namespace {

struct ResourceCfg {
  data::FlexString id;
  std::string model_value;
};

jsonv::MemberStatus ReadResourceCfg(const jsonv::Object& o, ResourceCfg& out) {
  // An absent id is no error: the entry stays in the list with its id untouched.
  if (const jsonv::Value* id = o.find("id"); id != nullptr) {
    if (auto st = data::FromJSON(*id, out.id); !st) return tl::unexpected("field id: " + st.error());
  }
  return jsonv::ReadText(o, "model_value", out.model_value);
}

}  // namespace

tl::expected<MachineSize, std::string> ParseResourceFlag(std::string_view spec) {
  std::map<std::string, std::string, std::less<>> values;
  size_t start = 0;
  // The bound is inclusive because start becomes size + 1 after the last piece, which ends the
  // loop; an empty spec makes one pass with an empty piece.
  while (start <= spec.size()) {
    size_t comma = spec.find(',', start);
    if (comma == std::string_view::npos) comma = spec.size();
    std::string_view piece = text::TrimSpace(spec.substr(start, comma - start));
    // Must advance before the continue below, or a skipped piece would be read again for ever.
    start = comma + 1;
    size_t eq = piece.find('=');
    if (piece.empty() || eq == std::string_view::npos) continue;
    values[std::string(piece.substr(0, eq))] = std::string(piece.substr(eq + 1));
  }
  auto value = [&](std::string_view key) {
    auto it = values.find(key);
    return it != values.end() ? it->second : std::string();
  };
  const std::string cpus = value("num_proc");
  std::string memory = value("vf");
  const std::string gpu = value("gpu");
  // vf=32g and vf=32 both leave 32 here and so name the same machine. A vf of just "g" becomes
  // empty and fails the next check.
  if (!memory.empty() && memory.back() == 'g') memory.pop_back();
  if (cpus.empty() || memory.empty()) return tl::unexpected(std::string(kResourceFlagIncomplete));
  std::string model = cpus + "c " + memory + "g";
  if (gpu.empty()) return MachineSize{std::move(model), "6"};
  // vf=32g,num_proc=8,gpu=L4 gives "L4*1 8c 32g"; the GPU count is fixed at one.
  return MachineSize{gpu + "*1 " + model, "7"};
}

tl::expected<std::string, codes::CliError> GetResourceID(client::Client& http, const std::string& resource_type,
                                                         const std::string& model, const std::string& raw_flag) {
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "GET", kResourceCfgPath,
                                      {client::WithQuery({{"search_type", {"2"}},
                                                          {"resource_type", {resource_type}},
                                                          {"task_type", {"offline"}}}),
                                       client::WithDomain(), client::WithIdempotent(true)}));
  std::vector<ResourceCfg> catalogue;
  if (resp.Data && !resp.Data->is_null()) {
    auto list = jsonv::ReadList<ResourceCfg>(*resp.Data, "resource configurations", "resource configuration",
                                          ReadResourceCfg);
    if (!list) return tl::unexpected(RunFailed("unmarshal resource cfg: " + list.error()));
    catalogue = std::move(*list);
  }
  // Collects the model texts passed over, for the error after a full pass without a match; an
  // early match discards them.
  std::string models;
  for (const ResourceCfg& cfg : catalogue) {
    if (cfg.model_value == model) return cfg.id.value;
    // Comparing addresses finds the first element, so the separator is right even when a model
    // text is empty or repeated.
    if (&cfg != &catalogue.front()) models += "\n";
    models += cfg.model_value;
  }
  return tl::unexpected(RunFailed("匹配不到计算资源 " + raw_flag + "\n可选择以下机型：\n" + text::CapQuoted(models)));
}

tl::expected<std::string, codes::CliError> FetchProjectName(client::Client& http, const std::string& code) {
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "GET", kProjectDetailPath,
                                      {client::WithQuery({{"code", {code}}}), client::WithDomain(),
                                       client::WithIdempotent(true)}));
  std::string name;
  if (!resp.Data || resp.Data->is_null()) return name;
  auto detail = jsonv::AsObject(*resp.Data, "(project)");
  if (!detail) return tl::unexpected(RunFailed("unmarshal project: " + detail.error()));
  if (auto st = jsonv::ReadText(**detail, "name", name); !st) {
    return tl::unexpected(RunFailed("unmarshal project: " + st.error()));
  }
  return name;
}

}  // namespace task
