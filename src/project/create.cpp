/*
 * Prepares and sends the creation of a project. The Resolve functions turn tags and omics as typed
 * into the dictionary's own item texts and codes; BuildSaveProjectBody takes the resolved lists as
 * they are and checks nothing, so resolving has to come first. SaveProject posts the body and
 * returns the new project's code. From that post on the project may exist, so errors after it
 * carry hints against creating it twice. The time helpers and ProjectCreateOutputValue shape the
 * result.
 */
#include "project/create.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <optional>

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

// `key` names the detail that repeats the user's value, such as "tag" or "omics".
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

// What each key asked for resolves to, filled in while the dictionary is
// read once: only the keys asked for are kept, never every item of it.
using Found = std::map<std::string, std::optional<std::string>, std::less<>>;

// One value given on the command line, trimmed, and the key it is found by.
struct Asked {
  std::string given;
  std::string key;
  bool full = false;
};

}  // namespace

tl::expected<std::vector<std::string>, codes::CliError> ResolveTagsAgainst(const std::vector<DictEntry>& entries,
                                                                           const std::vector<std::string>& tags) {
  // A tag "primary:item" is found by its full key, which the last entry
  // that makes it answers; a bare item by its key alone, which the first
  // one answers.
  std::vector<Asked> asked;
  Found by_full;
  Found by_short;
  for (const auto& given : tags) {
    std::string tag = Trimmed(given);
    if (tag.empty()) continue;
    Asked a;
    // The first colon splits the tag, so "a:b:c" means item "b:c" under primary "a".
    if (auto colon = tag.find(':'); colon == std::string::npos) {
      a.key = NormalizeCatalogKey(tag);
      // This reserves an empty slot that the pass over the dictionary may fill. A tag given twice
      // shares one slot and still gives two results.
      by_short.try_emplace(a.key);
    } else {
      a.full = true;
      // Just the item part is normalized; the primary part is trimmed and stays case-sensitive.
      // "Tissue : Lung Cancer" becomes "Tissue:lung_cancer", which has to equal the key built
      // below from the entry's name and item.
      a.key = Trimmed(std::string_view(tag).substr(0, colon)) + ":" +
              NormalizeCatalogKey(Trimmed(std::string_view(tag).substr(colon + 1)));
      by_full.try_emplace(a.key);
    }
    a.given = std::move(tag);
    asked.push_back(std::move(a));
  }
  for (const auto& e : entries) {
    if (asked.empty() || e.Value.empty()) continue;
    const std::string primary = Trimmed(e.Name) + ":";
    ForEachDictValueItem(e.Value, [&](std::string_view item) {
      const std::string key = NormalizeCatalogKey(item);
      // The test for an empty slot makes the first match stay. The item's own text is stored, not
      // the key, so the platform gets its own spelling.
      if (auto it = by_short.find(key); it != by_short.end() && !it->second) it->second = std::string(item);
      // With no full tags asked for, this saves building a joined key for each item.
      if (by_full.empty()) return;
      // There is no test for a filled slot here, so a later entry overwrites an earlier one.
      if (auto it = by_full.find(primary + key); it != by_full.end()) it->second = std::string(item);
    });
  }
  std::vector<std::string> out;
  for (const Asked& a : asked) {
    // at() cannot throw: the first loop put each key into the map that `full` selects.
    const std::optional<std::string>& item = (a.full ? by_full : by_short).at(a.key);
    // Results follow the order of the request, so the first tag without a match is the one
    // reported, and no partial list is returned.
    if (!item) {
      return tl::unexpected(Refused(codes::kProjectTagNotPreset, "tag " + text::Quote(a.given) + " is not a preset value",
                                    "tag", a.given));
    }
    out.push_back(*item);
  }
  return out;
}

tl::expected<std::vector<std::string>, codes::CliError> ResolveOmicsAgainst(const std::vector<DictEntry>& entries,
                                                                            const std::vector<std::string>& omics) {
  static constexpr std::string_view kPrefix = "omics_tech:";
  // A value is taken as it is when an entry has it as its code; otherwise
  // it is found by its key among the entries' items (an entry without items:
  // its code without the prefix), the last entry that has it answering.
  std::vector<Asked> asked;
  std::map<std::string, bool, std::less<>> is_code;
  Found aliases;
  for (const auto& given : omics) {
    std::string value = Trimmed(given);
    if (value.empty()) continue;
    Asked a;
    a.key = NormalizeCatalogKey(value);
    a.given = std::move(value);
    // The exact text and its normalized key are both registered, because which of the two will
    // match is known only after the whole dictionary has been read.
    is_code.try_emplace(a.given, false);
    aliases.try_emplace(a.key);
    asked.push_back(std::move(a));
  }
  for (const auto& e : entries) {
    if (asked.empty() || e.Code.empty()) continue;
    if (auto it = is_code.find(e.Code); it != is_code.end()) it->second = true;
    const auto alias = [&](std::string_view text) {
      // The answer is the entry's code, not the item that matched, and a later entry replaces an
      // earlier one.
      if (auto it = aliases.find(NormalizeCatalogKey(text)); it != aliases.end()) it->second = e.Code;
    };
    if (!e.Value.empty()) {
      // An entry with items is found by these or by its exact code; its code without the prefix is
      // no alias.
      ForEachDictValueItem(e.Value, alias);
    } else {
      // Code "omics_tech:rna-seq" is cut to "rna-seq" and keyed as "rna_seq", so "RNA Seq" finds
      // it and the full code is returned.
      std::string_view bare = e.Code;
      if (bare.starts_with(kPrefix)) bare.remove_prefix(kPrefix.size());
      alias(bare);
    }
  }
  std::vector<std::string> out;
  for (const Asked& a : asked) {
    // An exact code wins over an alias, even when its key also matches an item of another entry.
    if (is_code.at(a.given)) {
      out.push_back(a.given);
      continue;
    }
    const std::optional<std::string>& code = aliases.at(a.key);
    if (!code) {
      return tl::unexpected(Refused(codes::kProjectOmicsNotPreset,
                                    "omics " + text::Quote(a.given) + " is not a preset value", "omics", a.given));
    }
    out.push_back(*code);
  }
  return out;
}

tl::expected<std::vector<std::string>, codes::CliError> ResolveProjectCreateTags(client::Client& c,
                                                                                 const std::vector<std::string>& tags) {
  // Without tags no request is made, so a dictionary that cannot be fetched does not block a
  // project that needs none.
  if (tags.empty()) return std::vector<std::string>{};
  auto entries = FetchSystemDict(c, kTagDictParent, kTagDictTags);
  if (!entries) {
    // A failed fetch is reported under the tag error code, with the client's own message kept
    // inside the text.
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

// The billing code sits two levels deep, as {"billingProject": {"billing": {"code": ...}}}.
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
  // With both lists empty the whole projectExtra member is left out, rather than sent with an
  // empty detail.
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
  // Unlike the dictionary requests, this one is not marked idempotent: sending a save again could
  // create a second project.
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "project"), "POST", "/api/project/vornProject/saveProject",
                                  {client::WithBody(body), client::WithDomain(), client::WithDomainZone(zone)}));
  std::string code;
  // Missing or null data leaves `code` empty and is reported by the empty check below; data of
  // another type gets its own message.
  if (resp.Data && !resp.Data->is_null()) {
    if (!resp.Data->is_string()) {
      return tl::unexpected(UnknownOutcome("unmarshal saveProject response: cannot unmarshal " +
                                           std::string(jsonv::KindName(*resp.Data)) +
                                           " into a project code of type string"));
    }
    code = resp.Data->as_string();
  }
  // Trimming comes before the check, so a code made of blanks counts as empty.
  code = Trimmed(code);
  if (code.empty()) return tl::unexpected(UnknownOutcome("saveProject returned empty project code"));
  // The code becomes the current project and goes into request headers.
  if (text::HasControl(code)) return tl::unexpected(UnknownOutcome(text::ControlRefusal("project code", code)));
  return code;
}

codes::CliError CreatedButFailed(const std::string& project_code, const std::string& error) {
  // The sentences and the suggested command use this capped, quoted form, while project_id carries
  // the code unchanged.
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

// The text is read as local time, made into an instant by mktime and written again by UTCTime.
// Text that does not read in full, trailing characters included, comes back trimmed but otherwise
// unchanged.
std::string NormalizeProjectCreateTime(std::string_view text) {
  const std::string t = Trimmed(text);
  size_t pos = 0;
  std::tm tm{};
  if (!timefmt::ReadDateTime(t, pos, ' ', tm) || pos != t.size()) return t;
  // The year is taken before mktime, which may rewrite the fields of `tm`.
  const int year = tm.tm_year + 1900;
  // A negative value makes mktime work out for itself whether daylight saving applies.
  tm.tm_isdst = -1;
  std::time_t secs = std::mktime(&tm);
  // mktime returns -1 on failure, but -1 is also the valid second before the epoch. That second
  // falls in local year 1969 or 1970: 1969-12-31 23:59:59 in UTC, 1970-01-01 07:59:59 eight hours
  // east. In those years -1 is therefore taken as a time.
  if (secs == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970)) return t;
  return UTCTime(std::chrono::system_clock::from_time_t(secs));
}

// Sharing the helpers of project switch keeps the times of both commands in one format.
std::string FormatProjectCreateTime(const std::string& text) { return FormatSwitchTime(text); }

std::string UTCTime(std::chrono::system_clock::time_point t) { return SwitchTime(t); }

jsonv::Value ProjectCreateOutputValue(const ProjectCreateOutput& o) {
  // Without tags this stays an empty array, so the output holds a list in either case.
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
