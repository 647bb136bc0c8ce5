// CLI error methods and constructors.
#include "codes/cli_error.h"

#include "codes/tables.h"

namespace codes {
namespace {

// An exact match: "zh-CN" or "ZH" counts as not Chinese and gets the English texts.
bool IsZH(std::string_view lang) { return lang == "zh"; }

// The non-empty text under `key` of a details map; empty otherwise (no map,
// key missing, value not a text).
std::string_view DetailText(const jsonv::Value& data, std::string_view key) {
  if (!data.is_object()) return {};
  const jsonv::Value* v = data.as_object().find(key);
  if (v == nullptr || !v->is_string()) return {};
  // The view points into the details, so callers copy it into a string before returning.
  return v->as_string();
}

// Details are a map: whatever order a caller built them in, they are written
// with their keys in ascending byte order, as every map is.
jsonv::Value AsMap(jsonv::Value details) {
  if (details.is_object()) details.as_object().set_record(false);
  return details;
}

}  // namespace

std::string CliError::Error() const { return LocalizedError("en"); }

// The details of this occurrence outrank the general hint of the row. Only details in the asked
// language count: for "zh" with just detail_hint_en set, the row's hint_zh is used, or its hint_en
// if that is empty.
std::string CliError::Hint(std::string_view lang) const {
  const bool zh = IsZH(lang);
  if (auto h = DetailText(data, zh ? "detail_hint_zh" : "detail_hint_en"); !h.empty()) return std::string(h);
  if (auto m = DetailText(data, zh ? "detail_message_zh" : "detail_message_en"); !m.empty()) return std::string(m);
  if (zh && !entry.hint_zh.empty()) return entry.hint_zh;
  return entry.hint_en;
}

// At most one detail is appended, and api_msg wins over error. An empty api_msg is skipped, so the
// message "Failed" with error "disk full" gives "Failed: disk full".
std::string CliError::LocalizedError(std::string_view lang) const {
  std::string m = Msg(lang);
  for (std::string_view key : {"api_msg", "error"}) {
    if (auto t = DetailText(data, key); !t.empty()) return m + ": " + std::string(t);
  }
  return m;
}

// A row without texts still yields its type name.
std::string CliError::Msg(std::string_view lang) const {
  if (IsZH(lang) && !entry.msg_zh.empty()) return entry.msg_zh;
  if (!entry.msg_en.empty()) return entry.msg_en;
  return entry.type;
}

CliError New(int cli_code, jsonv::Value details) {
  const Tables& t = GetTables();
  if (auto it = t.by_cli.find(cli_code); it != t.by_cli.end()) return CliError{*it->second, AsMap(std::move(details))};
  // The system row must exist in the tables, since the result of find is used unchecked. The copy
  // keeps that row's exit code and texts; code 2, which has no row, comes out as CLI code 2 with
  // the system exit code.
  Entry e = t.fallback.find("system")->second;
  e.cli_code = cli_code;
  return CliError{std::move(e), AsMap(std::move(details))};
}

CliError NewFromEntry(Entry entry, jsonv::Value details) {
  return CliError{std::move(entry), AsMap(std::move(details))};
}

// A registry row for the code wins whatever the module is; the module only matters for codes the
// registry lacks.
Entry MapAPI(int api_code, std::string_view module) {
  const Tables& t = GetTables();
  if (auto it = t.registry.find(api_code); it != t.registry.end()) return it->second;
  auto fb = t.fallback.find(module);
  if (module.empty() || fb == t.fallback.end()) fb = t.fallback.find("system");
  Entry e = fb->second;
  // Only the API code is replaced, so the CLI code and exit code stay those of the fallback row.
  e.api_code = api_code;
  return e;
}

Entry MapHTTP(int status) { return HTTPRow(status); }

// Gives nullptr for an unknown code, where MapAPI would fall back. The pointer leads into the
// shared tables, not to a copy.
const Entry* FindByAPICode(int api_code) {
  const auto& reg = GetTables().registry;
  auto it = reg.find(api_code);
  return it == reg.end() ? nullptr : &it->second;
}

const Entry* FindByCliCode(int cli_code) {
  const auto& by_cli = GetTables().by_cli;
  auto it = by_cli.find(cli_code);
  return it == by_cli.end() ? nullptr : it->second;
}

const Entry* FallbackRow(std::string_view module) {
  const auto& fb = GetTables().fallback;
  auto it = fb.find(module);
  return it == fb.end() ? nullptr : &it->second;
}

size_t RegistrySize() { return GetTables().registry.size(); }

const std::map<int, Entry>& Registry() { return GetTables().registry; }

const std::map<std::string, Entry, std::less<>>& UnknownByModule() { return GetTables().fallback; }

jsonv::Value ErrorDetail(std::string_view error) {
  jsonv::Object m = jsonv::Object::Map();
  m.set("error", std::string(error));
  return m;
}

}  // namespace codes
