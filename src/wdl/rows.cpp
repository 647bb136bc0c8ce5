/*
 * Turns raw workflow records into display rows in two passes. Adding records fills the cells and
 * marks the rows whose price or origin name needs a request; resolving then makes those requests
 * and stores the answers in caches, leaving the cells as they were. Readers combine the two: a
 * marked cell serves as the key into a cache, an unmarked one is shown as it stands. Cells, marks
 * and cache keys must therefore stay in step, and rows must be added before they are resolved.
 */
#include "wdl/rows.h"

#include <optional>

#include "client/client.h"
#include "params/accessors.h"
#include "jsonv/members.h"
#include "timefmt/timefmt.h"
#include "wdl/price.h"

namespace wdl {
namespace {

using params::StrFromMap;

// Static, so that the reference handed out outlives the call.
const jsonv::Object& EmptyObject() {
  static const jsonv::Object kEmpty;
  return kEmpty;
}

// The first element of `version_list` when it is an object.
const jsonv::Object* FirstVersion(const jsonv::Object& record) {
  const jsonv::Value* list = record.find("version_list");
  if (list == nullptr || !list->is_array() || list->as_array().empty()) return nullptr;
  const jsonv::Value& first = list->as_array().front();
  return first.is_object() ? &first.as_object() : nullptr;
}

// Where a project workflow came from, without its look-up: the text
// itself, or the code of the origin project whose name it is.
struct RecordOrigin {
  // At most one of the two is filled; a non-empty `code` means that a look-up is needed.
  std::string text;
  std::string code;
};

RecordOrigin ReadOrigin(const jsonv::Object& record) {
  const std::string origin_type = StrFromMap(record, "origin_type");
  if (origin_type.empty()) return {"项目内创建", ""};
  if (origin_type == "public") return {"公共库", ""};
  // Without an `origin_project` both fields are empty: the origin shows as empty and nothing is
  // looked up.
  return {"", StrFromMap(record, "origin_project")};
}

// What a row looks up.
enum Mark : uint8_t {
  // Bits of one mask: a row that needs both look-ups holds 3.
  kPriceLookup = 1,   // its price: its billing type and origin id are in the row
  kOriginLookup = 2,  // its origin: the origin project's code is in the row
};

// The cells of a row: ListItem's fields, then the origin id.
constexpr size_t kOriginCell = 4;
// These positions must match the order in which ListRows::Add stores the cells; Item and
// TableCells use the other positions as plain numbers.
constexpr size_t kPriceCell = 6;
constexpr size_t kOriginIDCell = 8;

// What an entry of a look-up cache takes besides its key and text: the
// tree's node and the two strings.
constexpr size_t kCacheEntryBytes = 128;

// The `name` of a project detail, an answer of at most `max_answer_bytes`;
// none when the answer does not decode, the error of a request that failed.
tl::expected<std::optional<std::string>, codes::CliError> FetchProjectName(
    client::Client& c, const std::string& code, size_t max_answer_bytes = client::kMaxAnswerBytes) {
  auto resp = c.Do({}, "GET", "/api/project/vornProject/getDetailByCode",
                   {client::WithQuery({{"code", {code}}}), client::WithDomain(), client::WithIdempotent(true),
                    client::WithMaxAnswerBytes(max_answer_bytes)});
  if (!resp) return tl::unexpected(std::move(resp.error()));
  std::string name;
  // An answer without data is a success with an empty name, unlike data of the wrong shape, which
  // gives none.
  if (!resp->Data || resp->Data->is_null()) return name;
  if (!resp->Data->is_object()) return std::nullopt;
  if (!jsonv::ReadText(resp->Data->as_object(), "name", name)) return std::nullopt;
  return name;
}

// Whether a look-up failed with a network error or a time-out, after the
// retries of its request.
bool NetworkDown(const codes::CliError& e) { return e.ExitCode() == 8; }

}  // namespace

jsonv::Value ListItem::ToJSON() && {
  jsonv::Object o = jsonv::Object::Record();
  o.members().reserve(8);
  o.set("name", std::move(Name));
  o.set("official_tag", std::move(OfficialTag));
  o.set("creator", std::move(Creator));
  o.set("created_at", std::move(CreatedAt));
  o.set("origin", std::move(Origin));
  o.set("tags", std::move(Tags));
  o.set("price", std::move(Price));
  o.set("description", std::move(Description));
  return o;
}

std::string ListItem::DisplayName() const { return OfficialTag.empty() ? Name : Name + " " + OfficialTag; }

std::string GetWdlDesc(const jsonv::Object& record) {
  const jsonv::Object* version = FirstVersion(record);
  return version == nullptr ? std::string() : StrFromMap(*version, "description");
}

std::string GetWdlOriginID(const jsonv::Object& record) {
  if (!StrFromMap(record, "origin_type").empty() && StrFromMap(record, "is_edit") == "0") {
    // With `origin_type` "public", `is_edit` "0", `origin_id` "7" and `id` "9" the result is "7";
    // with `is_edit` "1" it is "9".
    return StrFromMap(record, "origin_id");
  }
  return StrFromMap(record, "id");
}

std::string GetWdlOriginProjectName(client::Client& c, const jsonv::Object& record,
                                    std::map<std::string, std::string>* names) {
  RecordOrigin origin = ReadOrigin(record);
  if (origin.code.empty()) return origin.text;
  if (names != nullptr) {
    if (auto hit = names->find(origin.code); hit != names->end()) return hit->second;
  }
  auto name = FetchProjectName(c, origin.code);
  // A failed request and an answer that does not decode both end here, before `names` is written,
  // so a later record of the same project asks again.
  if (!name || !*name) return "";
  if (names != nullptr) (*names)[origin.code] = **name;
  return **name;
}

std::string JoinWdlTags(const jsonv::Object& record) { return params::JoinTextItems(record, "tags", ","); }

ListRows::ListRows(bool is_public) : is_public_(is_public), rows_(kOriginIDCell + 1) {}

void ListRows::Add(const jsonv::Array& records) {
  for (const auto& raw : records) {
    // A record that is not an object still makes a row, read as an empty object, so rows and
    // records keep the same count and order.
    const jsonv::Object& r = raw.is_object() ? raw.as_object() : EmptyObject();
    ListItem it;
    std::string origin_id;
    uint8_t mark = 0;
    it.Name = StrFromMap(r, "name");
    if (is_public_) {
      it.Tags = JoinWdlTags(r);
      if (StrFromMap(r, "isSto") == "1") it.OfficialTag = "VORN";
      it.Price = HandleWdlPrice(StrFromMap(r, "originalPrice"));
      it.Creator = StrFromMap(r, "createdBy");
      it.CreatedAt = timefmt::FormatWdlDateTime(StrFromMap(r, "resCreatedAt"));
      it.Origin = StrFromMap(r, "srcProjectId");
      it.Description = StrFromMap(r, "intro");
    } else {
      // A project record without a first version keeps an empty price, not "free", and needs no
      // price look-up.
      if (const jsonv::Object* version = FirstVersion(r)) {
        if (StrFromMap(*version, "official_workflow") == "yes") it.OfficialTag = "VORN";
        it.Tags = StrFromMap(*version, "workflow_tag");
        it.Price = StrFromMap(*version, "billing_type");
        if (it.Price.empty() || it.Price == "0") {
          it.Price = "free";
        } else {
          // The billing type stays in the price cell and the origin id goes to the hidden last
          // cell; together they form the cache key that Resolve and Price build.
          origin_id = GetWdlOriginID(r);
          mark |= kPriceLookup;
        }
      }
      it.Creator = StrFromMap(r, "user_name");
      it.CreatedAt = timefmt::FormatWdlDateTime(StrFromMap(r, "create_at"));
      it.Description = GetWdlDesc(r);
      RecordOrigin origin = ReadOrigin(r);
      // The mark has to be set before the code is moved out of `origin` by the next statement.
      if (!origin.code.empty()) mark |= kOriginLookup;
      it.Origin = origin.code.empty() ? std::move(origin.text) : std::move(origin.code);
    }
    rows_.Add({it.Name, it.OfficialTag, it.Creator, it.CreatedAt, it.Origin, it.Tags, it.Price, it.Description,
               origin_id});
    // One mark per row, at the same index as its cells; the readers rely on it.
    marks_.push_back(mark);
  }
}

tl::expected<void, std::string> ListRows::Resolve(
    client::Client& c, const std::function<tl::expected<void, std::string>(size_t)>& check) {
  for (size_t i = 0; i < size(); ++i) {
    const uint8_t mark = marks_[i];
    if ((mark & kPriceLookup) && !caches_.prices_down) {
      const std::string origin_id(rows_.At(i, kOriginIDCell));
      const std::string billing_type(rows_.At(i, kPriceCell));
      // Price builds this key again from the same two cells, so a change of its form must be made
      // in both places.
      std::string key = origin_id + "|" + billing_type;
      if (!caches_.prices.contains(key)) {
        auto price = LookUpWdlBillPrice(c, origin_id, billing_type, kMaxLookUpAnswerBytes);
        // The failed key is still stored below as an empty text. Later rows with other keys are
        // skipped and find no entry, which Price also shows as empty.
        if (!price && NetworkDown(price.error())) caches_.prices_down = true;
        std::string text = price.value_or("");
        // Counted before the key and text are moved into the map. Key "12|1" with text "0.5" adds
        // 128 + 4 + 3 = 135 bytes.
        cache_bytes_ += kCacheEntryBytes + key.size() + text.size();
        caches_.prices.emplace(std::move(key), std::move(text));
        // Runs after failed requests too, since their entries also take memory. A failure returns
        // at once and leaves the later rows unresolved.
        if (auto ok = check(Bytes()); !ok) return ok;
      }
    }
    if ((mark & kOriginLookup) && !caches_.project_names_down) {
      std::string code(rows_.At(i, kOriginCell));
      if (!caches_.project_names.contains(code)) {
        auto name = FetchProjectName(c, code, kMaxLookUpAnswerBytes);
        if (!name && NetworkDown(name.error())) caches_.project_names_down = true;
        // A failed request and an undecodable answer both become none, which is stored so that the
        // code is not asked again.
        std::optional<std::string> found = name ? std::move(*name) : std::nullopt;
        cache_bytes_ += kCacheEntryBytes + code.size() + (found ? found->size() : 0);
        caches_.project_names.emplace(std::move(code), std::move(found));
        if (auto ok = check(Bytes()); !ok) return ok;
      }
    }
  }
  return {};
}

// For a looked-up origin the view points into the cached name, so it holds only while the cache
// entry does.
std::string_view ListRows::Origin(size_t i) const {
  const std::string_view cell = rows_.At(i, kOriginCell);
  if (!(marks_[i] & kOriginLookup)) return cell;
  auto hit = caches_.project_names.find(cell);
  return hit == caches_.project_names.end() || !hit->second ? std::string_view() : std::string_view(*hit->second);
}

std::string ListRows::Price(size_t i) const {
  const std::string_view cell = rows_.At(i, kPriceCell);
  if (!(marks_[i] & kPriceLookup)) return std::string(cell);
  auto hit = caches_.prices.find(std::string(rows_.At(i, kOriginIDCell)) + "|" + std::string(cell));
  // The cache holds the price as it was looked up and it is formatted on each read, whereas a
  // public row's price was already formatted in Add.
  return hit == caches_.prices.end() ? std::string() : HandleWdlPrice(hit->second);
}

ListItem ListRows::Item(size_t i) const {
  ListItem it;
  it.Name = rows_.At(i, 0);
  it.OfficialTag = rows_.At(i, 1);
  it.Creator = rows_.At(i, 2);
  it.CreatedAt = rows_.At(i, 3);
  it.Origin = Origin(i);
  it.Tags = rows_.At(i, 5);
  it.Price = Price(i);
  it.Description = rows_.At(i, 7);
  return it;
}

void ListRows::TableCells(size_t i, output::Row& row) const {
  // Seven columns for eight fields, as the name and the official tag share the first. Every cell
  // is assigned anew, so a row object can be used again for the next row.
  row.resize(7);
  std::string& name = row[0].text;
  name.assign(rows_.At(i, 0));
  if (const std::string_view tag = rows_.At(i, 1); !tag.empty()) name.append(" ").append(tag);
  row[1].text.assign(rows_.At(i, 2));
  row[2].text.assign(rows_.At(i, 3));
  row[3].text.assign(Origin(i));
  row[4].text.assign(rows_.At(i, 5));
  // Price returns a temporary string, and the view of it lasts until the end of this statement;
  // assign copies the text before then.
  row[5].text.assign(marks_[i] & kPriceLookup ? Price(i) : std::string_view(rows_.At(i, kPriceCell)));
  row[6].text.assign(rows_.At(i, 7));
}

}  // namespace wdl
