#pragma once
// The display rows of a workflow listing, one per raw record of the project's
// workflow service or of the public library, with the origin project's name
// and the price looked up once every record is in.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "jsonv/value.h"
#include "output/table.h"
#include "output/text_rows.h"

namespace client {
class Client;
}

namespace wdl {

// One row; every field is text and may be empty.
struct ListItem {
  std::string Name;
  std::string OfficialTag;  // "VORN" for an official workflow
  std::string Creator;
  std::string CreatedAt;    // display form of timefmt::FormatWdlDateTime
  std::string Origin;
  std::string Tags;
  std::string Price;        // price text, "free", or "" when unknown
  std::string Description;

  // The row as a record: name, official_tag, creator, created_at, origin,
  // tags, price, description; the texts move over.
  jsonv::Value ToJSON() &&;
  // The name, and after one space the official tag when there is one.
  std::string DisplayName() const;
};

// Most bytes of the answer of one look-up of a listing (a price or an
// origin project's name): such an answer is a few hundred bytes.
inline constexpr size_t kMaxLookUpAnswerBytes = size_t{64} << 10;

// Look-ups remembered for the building of one listing (all its pages),
// failed ones too: none is asked twice. A price that could not be had is "".
struct ListCaches {
  // By origin project code; none where the look-up failed.
  std::map<std::string, std::optional<std::string>, std::less<>> project_names;
  std::map<std::string, std::string, std::less<>> prices;  // by origin id "|" billing type
  // A look-up of the kind failed with a network error or time-out (after
  // its retries): the listing asks no more of that kind.
  bool project_names_down = false;
  bool prices_down = false;
};

// The rows of a listing, held compactly: each row's texts in the order of
// ListItem's fields. A project row's price and origin may wait for a
// look-up, which Resolve makes once every row is in: the requests go out
// row after row, as they would were each row made whole in turn. A project
// row's price is "free" for an empty or "0" billing type, else looked up;
// "0", "0.0" and "0.00" read free.
class ListRows {
 public:
  explicit ListRows(bool is_public);

  // One row per record, appended in order: everything but what it looks up.
  void Add(const jsonv::Array& records);
  // The look-ups of every row in order, each row's price before its origin,
  // at most one price request per origin id and billing type and one
  // project-name request per origin project, each answer read beside the
  // rows within kMaxLookUpAnswerBytes. A failed look-up leaves its cells
  // empty; once one of a kind fails with a network error or a time-out,
  // that kind is asked no more, its cells left empty. After each request
  // `check` is given the memory the rows take with what they looked up: its
  // failure ends the look-ups.
  tl::expected<void, std::string> Resolve(client::Client& c,
                                          const std::function<tl::expected<void, std::string>(size_t)>& check);

  size_t size() const { return rows_.size(); }
  // The first `rows` rows kept, those after them let go of (before Resolve).
  void DropTo(size_t rows) {
    rows_.DropTo(rows);
    if (rows < marks_.size()) marks_.resize(rows);
  }
  // Row `i`; a price or origin still to look up is empty until Resolve.
  ListItem Item(size_t i) const;
  // The cells of row `i` as the listing's table shows them, set in `row`:
  // the name (with the official tag after one space), creator, creation
  // time, origin, tags, price and description.
  void TableCells(size_t i, output::Row& row) const;
  // The memory the rows take with what they looked up.
  size_t Bytes() const { return rows_.Bytes() + marks_.size() + cache_bytes_; }

 private:
  std::string_view Origin(size_t i) const;
  std::string Price(size_t i) const;

  bool is_public_;
  // ListItem's fields, then the origin id of a row whose price is looked up.
  // Such a row holds its billing type as its price, and a row whose origin
  // is looked up holds the origin project's code as its origin.
  output::TextRows rows_;
  std::deque<uint8_t> marks_;  // what each row looks up
  ListCaches caches_;
  size_t cache_bytes_ = 0;
};

// The first version's description; "" without a first version.
std::string GetWdlDesc(const jsonv::Object& record);

// The id prices are keyed by: `origin_id` when `origin_type` is set and
// `is_edit` reads "0", else `id`.
std::string GetWdlOriginID(const jsonv::Object& record);

// Where a project workflow came from: "项目内创建", "公共库", or the name of
// its origin project (looked up; a failed look-up gives "" and is not
// remembered in `names`).
std::string GetWdlOriginProjectName(client::Client& c, const jsonv::Object& record,
                                    std::map<std::string, std::string>* names);

// The non-empty texts of a public record's `tags`, joined with ",".
std::string JoinWdlTags(const jsonv::Object& record);

}  // namespace wdl
