/*
 * Fetches dictionary entries and the tools of each technology code, and turns them into rows and
 * JSON. FetchSystemDict returns the enabled entries in order; FetchListingDict adds a bound on the
 * rows they would make. Values are texts split at "|" by one shared splitter, so counting,
 * matching and row building agree on what an item is. Limits are checked before the rows are
 * built, because the Build functions themselves check nothing.
 */
#include "project/catalog.h"

#include <algorithm>

#include "auth/regions_api.h"
#include "client/client.h"
#include "client/list_reader.h"
#include "codes/names.h"
#include "codes/try.h"
#include "text/text_util.h"
#include "jsonv/members.h"

namespace project {


namespace {

jsonv::MemberStatus DecodeEntry(const jsonv::Object& o, DictEntry& e) {
  VORN_TRY(jsonv::ReadText(o, "code", e.Code));
  VORN_TRY(jsonv::ReadText(o, "name", e.Name));
  VORN_TRY(jsonv::ReadText(o, "value", e.Value));
  VORN_TRY(jsonv::ReadInt(o, "sort", e.Sort));
  return jsonv::ReadBool(o, "enabled", e.Enabled);
}

// The server's "intro" becomes Description, which ProjectOmicsItemsValue writes out as
// "description".
jsonv::MemberStatus DecodeTool(const jsonv::Object& o, OmicsTool& t) {
  VORN_TRY(jsonv::ReadText(o, "name", t.Name));
  return jsonv::ReadText(o, "intro", t.Description);
}

// {"count": n, "workflowTools": {"count": n, "list": [...]}}; the counts are
// checked for their type and otherwise ignored.
jsonv::MemberStatus DecodeToolsAnswer(const jsonv::Object& o, std::vector<OmicsTool>& tools) {
  int64_t ignored = 0;
  VORN_TRY(jsonv::ReadInt(o, "count", ignored));
  const jsonv::Value* wt = o.find("workflowTools");
  // A missing or null member at this level, or a null list below, is a success with no tools, not
  // an error.
  if (wt == nullptr || wt->is_null()) return {};
  VORN_TRY_ASSIGN(auto wobj, jsonv::AsObject(*wt, "workflowTools"));
  VORN_TRY(jsonv::ReadInt(*wobj, "count", ignored));
  const jsonv::Value* list = wobj->find("list");
  if (list == nullptr || list->is_null()) return {};
  if (!list->is_array()) {
    return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(*list)) + " into field list of type array");
  }
  // The length is checked before the loop, so an oversized list is refused before a single tool is
  // copied.
  VORN_TRY(jsonv::CheckPageRecords(list->as_array().size()));
  for (const auto& item : list->as_array()) {
    OmicsTool t;
    // A null item still becomes an empty tool, so the number of tools equals the length of the
    // list.
    if (!item.is_null()) {
      VORN_TRY_ASSIGN(auto obj, jsonv::AsObject(item, "list"));
      VORN_TRY(DecodeTool(*obj, t));
    }
    tools.push_back(std::move(t));
  }
  return {};
}

}  // namespace

tl::expected<std::vector<DictEntry>, std::string> DecodeDictEntries(const jsonv::Value& data) {
  return jsonv::ReadList<DictEntry>(data, "dictionary entries", "dictionary entry", DecodeEntry);
}

std::vector<DictEntry> EnabledSorted(std::vector<DictEntry> entries) {
  std::erase_if(entries, [](const DictEntry& e) { return !e.Enabled; });
  // Entries equal in both Sort and Name keep the server's order, which a plain sort would not
  // promise. For example (2, "a"), (1, "b"), (1, "a") becomes (1, "a"), (1, "b"), (2, "a").
  std::stable_sort(entries.begin(), entries.end(), [](const DictEntry& a, const DictEntry& b) {
    if (a.Sort != b.Sort) return a.Sort < b.Sort;
    return a.Name < b.Name;
  });
  return entries;
}

tl::expected<std::vector<DictEntry>, codes::CliError> FetchSystemDict(client::Client& c, const std::string& parent_code,
                                                                      const std::string& tags) {
  client::Query q;
  q["parentCode"] = {parent_code};
  if (!tags.empty()) q["tags"] = {tags};
  // The entries are decoded as they are read, at most a page's worth; the
  // disabled ones are dropped at once.
  std::vector<DictEntry> entries;
  // `decode` and `entries` are captured by reference in the reader's callbacks, so both have to
  // outlive `list`.
  auto decode = client::RecordsInto(entries, "dictionary entry", DecodeEntry);
  client::ListReader list(
      {},
      [&](jsonv::Value&& v) {
        return decode(std::move(v)).map([&] {
          // This runs after a successful decode only, when the last element is the entry just
          // appended. Popping it at once keeps disabled entries from piling up in memory.
          if (!entries.back().Enabled) entries.pop_back();
        });
      },
      [&entries] { entries.clear(); });
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "system"), "GET", "/api/system/vornDict/misc/listByParentCode",
                                  {client::WithQuery(std::move(q)), client::WithIdempotent(true), list.Take()}));
  // What is left of `data` (the list emptied) tells a `data` that is no list.
  auto read = list.Finish(resp).and_then([&]() -> tl::expected<void, std::string> {
    if (!resp.Data) return {};
    return DecodeDictEntries(*resp.Data).map([](auto&&) {});
  });
  if (!read) {
    return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal dict: " + read.error())));
  }
  // The disabled entries are already gone here, so this call matters for the order it gives.
  return EnabledSorted(std::move(entries));
}

tl::expected<std::vector<DictEntry>, codes::CliError> FetchListingDict(client::Client& c,
                                                                       const std::string& parent_code,
                                                                       const std::string& tags) {
  VORN_TRY_ASSIGN(auto entries, FetchSystemDict(c, parent_code, tags));
  // One entry can hold very many items, so a bound on the number of entries does not bound the
  // rows; the items have to be counted too.
  if (auto rows = CheckDictItems(entries); !rows) {
    return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal dict: " + rows.error())));
  }
  return entries;
}

// Each space or hyphen is replaced by itself and runs are not merged: " RNA-Seq " gives "rna_seq",
// while "a - b" gives "a___b". Going byte by byte is fine for UTF-8, where these two bytes never
// occur inside a longer character.
std::string NormalizeCatalogKey(std::string_view text) {
  std::string key = text::LowerUnicode(text::TrimSpace(text));
  for (char& ch : key) {
    if (ch == ' ' || ch == '-') ch = '_';
  }
  return key;
}

namespace {

// Every "|"-separated piece of a value, trimmed (empty pieces too), to `fn`.
template <class Fn>
void ForEachPiece(std::string_view value, Fn fn) {
  // "a| b||" gives "a", "b", "" and "", and an empty value gives one empty piece. Callers that
  // want real items must drop the empty ones.
  size_t start = 0;
  while (true) {
    size_t bar = value.find('|', start);
    // Without a further bar, npos serves as the length and takes the rest of the text.
    fn(text::TrimSpace(value.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) break;
    // After a trailing bar `start` equals the size, which find and substr both accept, so the last
    // empty piece is still delivered.
    start = bar + 1;
  }
}

// Every "|"-separated piece, trimmed (empty pieces kept).
std::vector<std::string> SplitPieces(std::string_view value) {
  std::vector<std::string> out;
  ForEachPiece(value, [&out](std::string_view piece) { out.emplace_back(piece); });
  return out;
}

// Counts the rows a catalogue list makes and their text.
class CatalogRows {
 public:
  // `n` more rows, their text not counted.
  tl::expected<void, std::string> Count(size_t n) {
    rows_ += n;
    // Exactly kMaxCatalogRows rows pass; the next one is refused.
    if (rows_ > kMaxCatalogRows) {
      return tl::unexpected("too many rows: more than " + std::to_string(kMaxCatalogRows) + " in one listing");
    }
    return {};
  }
  tl::expected<void, std::string> Add(size_t text) {
    // The row is counted before its text, so a list that breaks both limits with the same row
    // reports too many rows.
    VORN_TRY(Count(1));
    text_ += text;
    if (text_ > kMaxCatalogRowsText) {
      return tl::unexpected("too large: the rows of one list take more than " +
                            std::to_string(kMaxCatalogRowsText >> 20) + " MiB");
    }
    return {};
  }

 private:
  size_t rows_ = 0;
  size_t text_ = 0;
};

}  // namespace

tl::expected<void, std::string> CheckDictItems(const std::vector<DictEntry>& entries) {
  CatalogRows rows;
  for (const auto& e : entries) {
    tl::expected<void, std::string> ok;
    ForEachPiece(e.Value, [&](std::string_view item) {
      // ForEachPiece cannot be stopped, so once `ok` holds an error the remaining items are
      // skipped and the first error survives. The name is counted with each item because each tag
      // row has its own copy: name "Omics" with "RNA|DNA" counts 2 rows and 5+3 twice, 16 bytes.
      if (ok && !item.empty()) ok = rows.Add(e.Name.size() + item.size());
    });
    if (!ok) return ok;
  }
  return {};
}

tl::expected<void, std::string> CheckOmicsToolRows(const std::vector<DictEntry>& entries, const ToolsByCode& tools) {
  CatalogRows rows;
  for (const auto& e : entries) {
    auto it = tools.find(e.Code);
    if (it == tools.end()) continue;
    // BuildProjectOmicsItems copies the tools for each entry, so two entries with one code count
    // them twice.
    for (const auto& t : it->second) VORN_TRY(rows.Add(t.Name.size() + t.Description.size()));
  }
  return {};
}

// The views passed to `fn` point into `value`; a callback that keeps an item must copy it.
void ForEachDictValueItem(std::string_view value, const std::function<void(std::string_view)>& fn) {
  ForEachPiece(value, [&fn](std::string_view piece) {
    if (!piece.empty()) fn(piece);
  });
}

std::vector<std::string> DictValueItems(std::string_view value) {
  std::vector<std::string> items;
  ForEachDictValueItem(value, [&items](std::string_view item) { items.emplace_back(item); });
  return items;
}

tl::expected<ToolsByCode, std::string> DecodeResearchDirectionTools(const jsonv::Value& data) {
  ToolsByCode out;
  if (data.is_null()) return out;
  VORN_TRY_ASSIGN(auto obj, jsonv::AsObject(data, "data"));
  CatalogRows rows;  // the tools of the whole answer, bounded as the rows of a listing
  for (const auto& m : obj->members()) {
    std::vector<OmicsTool> tools;
    // A code whose member is null still gets a place in the map, with an empty list.
    if (!m.second.is_null()) {
      VORN_TRY_ASSIGN(auto entry, jsonv::AsObject(m.second, m.first));
      VORN_TRY(DecodeToolsAnswer(*entry, tools));
    }
    // Each list is bounded on its own by DecodeToolsAnswer; this total bounds many lists together.
    VORN_TRY(rows.Count(tools.size()));
    out[m.first] = std::move(tools);
  }
  return out;
}

tl::expected<ToolsByCode, codes::CliError> FetchResearchDirectionTools(client::Client& c,
                                                                      const std::vector<DictEntry>& entries) {
  std::string joined;
  for (const auto& e : entries) {
    // Skipping empty codes keeps stray commas out of the parameter: codes "a", "" and "b" give
    // "a,b".
    if (e.Code.empty()) continue;
    if (!joined.empty()) joined += ",";
    joined += e.Code;
  }
  if (joined.empty()) return ToolsByCode{};
  client::Query q;
  q["researchDirections"] = {joined};
  VORN_TRY_ASSIGN(auto resp,
                  c.Do(client::WithModule({}, "project"), "GET", "/api/project/vornProject/listResearchDirectionTools",
                       {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)}));
  if (!resp.Data) return ToolsByCode{};
  // Decoding bounds the tools as sent, each list once. The second check needs `entries`, since
  // entries that share a code multiply the rows. The tools are moved out only after it passes.
  auto tools = DecodeResearchDirectionTools(*resp.Data).and_then(
      [&](ToolsByCode t) { return CheckOmicsToolRows(entries, t).map([&] { return std::move(t); }); });
  if (!tools) {
    return tl::unexpected(
        codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal omics tools: " + tools.error())));
  }
  return std::move(*tools);
}

std::vector<ProjectTagItem> BuildProjectTagItems(const std::vector<DictEntry>& entries) {
  std::vector<ProjectTagItem> rows;
  for (const auto& e : entries) {
    for (auto& item : DictValueItems(e.Value)) rows.push_back({e.Name, std::move(item)});
  }
  // Rows equal in both fields are identical, so an unstable sort cannot change the output.
  std::sort(rows.begin(), rows.end(), [](const ProjectTagItem& a, const ProjectTagItem& b) {
    if (a.PrimaryTag != b.PrimaryTag) return a.PrimaryTag < b.PrimaryTag;
    return a.SecondaryTag < b.SecondaryTag;
  });
  return rows;
}

std::string FormatOmicsDictValue(std::string_view value) {
  if (value.empty()) return {};
  std::string out;
  bool first = true;
  for (const auto& piece : SplitPieces(value)) {
    // A flag is used instead of testing `out` for emptiness, because the first piece may itself be
    // empty: "|a" gives ", a" and "a||b" gives "a, , b".
    if (!first) out += ", ";
    out += piece;
    first = false;
  }
  return out;
}

std::vector<ProjectOmicsDictItem> BuildProjectOmicsDictItems(const std::vector<DictEntry>& entries) {
  std::vector<ProjectOmicsDictItem> rows;
  for (const auto& e : entries) rows.push_back({e.Code, e.Name, FormatOmicsDictValue(e.Value)});
  return rows;
}

std::vector<ProjectOmicsItem> BuildProjectOmicsItems(const std::vector<DictEntry>& entries, const ToolsByCode& tools) {
  std::vector<ProjectOmicsItem> rows;
  for (const auto& e : entries) {
    ProjectOmicsItem row{e.Code, {}};
    // An entry without tools keeps its row with an empty list, so the rows match the entries one
    // to one.
    if (auto it = tools.find(e.Code); it != tools.end()) row.Tools = it->second;
    rows.push_back(std::move(row));
  }
  return rows;
}

jsonv::Value ProjectTagItemsValue(const std::vector<ProjectTagItem>& rows) {
  if (rows.empty()) return nullptr;
  jsonv::Array out;
  for (const auto& r : rows) {
    jsonv::Object o = jsonv::Object::Record();
    o.set("primary_tag", r.PrimaryTag);
    o.set("secondary_tag", r.SecondaryTag);
    out.emplace_back(std::move(o));
  }
  return out;
}

// `records` asks for NDJSON maps, whereas the flag of jsonv::Object asks for an ordered record,
// hence the negation. No rows give an empty array here, unlike the null of the tag list.
jsonv::Value ProjectOmicsDictItemsValue(const std::vector<ProjectOmicsDictItem>& rows, bool records) {
  jsonv::Array out;
  for (const auto& r : rows) {
    jsonv::Object o(!records);
    o.set("code", r.Code);
    o.set("name", r.Name);
    o.set("omics", r.Omics);
    out.emplace_back(std::move(o));
  }
  return out;
}

jsonv::Value ProjectOmicsItemsValue(const std::vector<ProjectOmicsItem>& rows, bool records) {
  jsonv::Array out;
  for (const auto& r : rows) {
    jsonv::Array tools;
    for (const auto& t : r.Tools) {
      jsonv::Object to(!records);
      to.set("name", t.Name);
      to.set("description", t.Description);
      tools.emplace_back(std::move(to));
    }
    jsonv::Object o(!records);
    o.set("code", r.Code);
    // The count is taken from the same vector as the array, so the two cannot disagree.
    o.set("tool_count", static_cast<long long>(r.Tools.size()));
    o.set("tools", std::move(tools));
    out.emplace_back(std::move(o));
  }
  return out;
}

}  // namespace project
