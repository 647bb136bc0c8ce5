#include "project/create.h"

#include <cstdio>
#include <ctime>
#include <map>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "project/switch.h"
#include "text/quote.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "timefmt/timefmt.h"

namespace project {

namespace {

std::string Trimmed(std::string_view s) { return std::string(text::TrimSpace(s)); }

codes::CliError Refused(int code, std::string error, const char* key, const std::string& value) {
  jsonv::Object details;
  details.set("error", std::move(error));
  details.set(key, value);
  return codes::New(code, std::move(details));
}

// A 40201 for a save answer without a usable code: the platform may have
// created the project all the same.
codes::CliError UnknownOutcome(std::string error) {
  jsonv::Object details;
  details.set("error", std::move(error));
  details.set("detail_hint_zh", "平台可能已创建该项目；重试前请先执行 vorn project ls 确认，避免重复创建");
  details.set("detail_hint_en",
              "the platform may have created the project; check vorn project ls before retrying to avoid a duplicate");
  return codes::New(codes::kProjectCreateParameter, std::move(details));
}

}  // namespace

tl::expected<std::vector<std::string>, codes::CliError> ResolveTagsAgainst(const std::vector<DictEntry>& entries,
                                                                           const std::vector<std::string>& tags) {
  std::map<std::string, std::string> by_full;
  std::map<std::string, std::string> by_short;
  for (const auto& e : entries) {
    if (e.Value.empty()) continue;
    const std::string primary = Trimmed(e.Name);
    for (const auto& item : DictValueItems(e.Value)) {
      const std::string key = NormalizeCatalogKey(item);
      by_full[primary + ":" + key] = item;
      by_short.try_emplace(key, item);
    }
  }
  std::vector<std::string> out;
  for (const auto& given : tags) {
    const std::string tag = Trimmed(given);
    if (tag.empty()) continue;
    const std::map<std::string, std::string>* table = &by_short;
    std::string key;
    if (auto colon = tag.find(':'); colon == std::string::npos) {
      key = NormalizeCatalogKey(tag);
    } else {
      table = &by_full;
      key = Trimmed(std::string_view(tag).substr(0, colon)) + ":" +
            NormalizeCatalogKey(Trimmed(std::string_view(tag).substr(colon + 1)));
    }
    auto it = table->find(key);
    if (it == table->end()) {
      return tl::unexpected(
          Refused(codes::kProjectTagNotPreset, "tag " + text::Quote(tag) + " is not a preset value", "tag", tag));
    }
    out.push_back(it->second);
  }
  return out;
}

tl::expected<std::vector<std::string>, codes::CliError> ResolveOmicsAgainst(const std::vector<DictEntry>& entries,
                                                                            const std::vector<std::string>& omics) {
  static constexpr std::string_view kPrefix = "omics_tech:";
  std::map<std::string, bool> codes_set;
  std::map<std::string, std::string> aliases;
  for (const auto& e : entries) {
    if (e.Code.empty()) continue;
    codes_set[e.Code] = true;
    if (!e.Value.empty()) {
      for (const auto& item : DictValueItems(e.Value)) aliases[NormalizeCatalogKey(item)] = e.Code;
    } else {
      std::string_view bare = e.Code;
      if (bare.starts_with(kPrefix)) bare.remove_prefix(kPrefix.size());
      aliases[NormalizeCatalogKey(bare)] = e.Code;
    }
  }
  std::vector<std::string> out;
  for (const auto& given : omics) {
    const std::string value = Trimmed(given);
    if (value.empty()) continue;
    if (codes_set.contains(value)) {
      out.push_back(value);
      continue;
    }
    auto it = aliases.find(NormalizeCatalogKey(value));
    if (it == aliases.end()) {
      return tl::unexpected(
          Refused(codes::kProjectOmicsNotPreset, "omics " + text::Quote(value) + " is not a preset value", "omics", value));
    }
    out.push_back(it->second);
  }
  return out;
}

tl::expected<std::vector<std::string>, codes::CliError> ResolveProjectCreateTags(client::Client& c,
                                                                                 const std::vector<std::string>& tags) {
  if (tags.empty()) return std::vector<std::string>{};
  auto entries = FetchSystemDict(c, kTagDictParent, kTagDictTags);
  if (!entries) {
    return tl::unexpected(
        codes::New(codes::kProjectTagNotPreset, codes::ErrorDetail("fetch tags dict: " + entries.error().Error())));
  }
  return ResolveTagsAgainst(*entries, tags);
}

tl::expected<std::vector<std::string>, codes::CliError> ResolveProjectCreateOmics(client::Client& c,
                                                                                  const std::vector<std::string>& omics) {
  if (omics.empty()) return std::vector<std::string>{};
  auto entries = FetchSystemDict(c, kOmicsDictParent, kOmicsDictTags);
  if (!entries) {
    return tl::unexpected(
        codes::New(codes::kProjectOmicsNotPreset, codes::ErrorDetail("fetch omics dict: " + entries.error().Error())));
  }
  return ResolveOmicsAgainst(*entries, omics);
}

jsonv::Value BuildSaveProjectBody(const ProjectCreateParams& p, const std::string& zone,
                                  const std::string& billing_code, const std::vector<std::string>& tags,
                                  const std::vector<std::string>& research_directions) {
  auto texts = [](const std::vector<std::string>& list) {
    jsonv::Array a;
    for (const auto& s : list) a.emplace_back(s);
    return jsonv::Value(std::move(a));
  };
  jsonv::Object inner = jsonv::Object::Record();
  inner.set("code", billing_code);
  jsonv::Object billing = jsonv::Object::Record();
  billing.set("billing", std::move(inner));
  jsonv::Object body = jsonv::Object::Record();
  body.set("name", p.Name);
  body.set("zone", zone);
  body.set("billingProject", std::move(billing));
  body.set("description", p.Desc);
  if (!tags.empty() || !research_directions.empty()) {
    jsonv::Object detail = jsonv::Object::Record();
    detail.set_omitempty("tags", texts(tags));
    detail.set_omitempty("researchDirections", texts(research_directions));
    jsonv::Object extra = jsonv::Object::Record();
    extra.set("detail", std::move(detail));
    body.set("projectExtra", std::move(extra));
  }
  return body;
}

tl::expected<std::string, codes::CliError> SaveProject(client::Client& c, const jsonv::Value& body,
                                                       const std::string& zone) {
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "project"), "POST", "/api/project/vornProject/saveProject",
                                  {client::WithBody(body), client::WithDomain(), client::WithDomainZone(zone)}));
  std::string code;
  if (resp.Data && !resp.Data->is_null()) {
    if (!resp.Data->is_string()) {
      return tl::unexpected(UnknownOutcome("unmarshal saveProject response: cannot unmarshal " +
                                           std::string(jsonv::KindName(*resp.Data)) +
                                           " into a project code of type string"));
    }
    code = resp.Data->as_string();
  }
  code = Trimmed(code);
  if (code.empty()) return tl::unexpected(UnknownOutcome("saveProject returned empty project code"));
  // The code becomes the current project and goes into request headers.
  if (text::HasControl(code)) return tl::unexpected(UnknownOutcome(text::ControlRefusal("project code", code)));
  return code;
}

codes::CliError CreatedButFailed(const std::string& project_code, const std::string& error) {
  const std::string code = text::CapQuoted(project_code);
  jsonv::Object details;
  details.set("error", error + " (project " + code + " was created on the platform)");
  details.set("project_id", project_code);
  details.set("detail_hint_zh", "项目 " + code + " 已在平台创建，请勿重复创建；可执行 vorn project switch --id " + code +
                                    " 切换到该项目");
  details.set("detail_hint_en", "project " + code + " was created on the platform; do not create it again, run vorn "
                                "project switch --id " + code + " to make it current");
  return codes::New(codes::kProjectCreateParameter, std::move(details));
}

std::string NormalizeProjectCreateTime(std::string_view text) {
  const std::string t = Trimmed(text);
  size_t pos = 0;
  std::tm tm{};
  if (!timefmt::ReadDateTime(t, pos, ' ', tm) || pos != t.size()) return t;
  const int year = tm.tm_year + 1900;
  tm.tm_isdst = -1;
  std::time_t secs = std::mktime(&tm);
  if (secs == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970)) return t;
  return UTCTime(std::chrono::system_clock::from_time_t(secs));
}

std::string FormatProjectCreateTime(const std::string& text) { return FormatSwitchTime(text); }

std::string UTCTime(std::chrono::system_clock::time_point t) { return SwitchTime(t); }

jsonv::Value ProjectCreateOutputValue(const ProjectCreateOutput& o) {
  jsonv::Array tags;
  for (const auto& t : o.Tags) tags.emplace_back(t);
  jsonv::Object out = jsonv::Object::Record();
  out.set("project_id", o.ProjectID);
  out.set("project_name", o.ProjectName);
  out.set("region", o.Region);
  out.set("billing_group", o.BillingGroup);
  out.set("description", o.Description);
  out.set("tags", std::move(tags));
  out.set("create_time", o.CreateTime);
  out.set("owner", o.Owner);
  return out;
}

}  // namespace project
