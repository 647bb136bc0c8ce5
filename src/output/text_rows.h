#pragma once
// The text cells of a long listing's rows, every row of the same number of
// cells, held compactly: a row costs its texts and 8 bytes a cell, where a
// row of strings costs 32 bytes a cell and an allocation for each longer
// text besides. The texts go into blocks of 1 MiB and the cells' places
// into a deque: the rows grow without ever copying what they hold, so that
// growing never holds it twice.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace output {

class TextRows {
 public:
  explicit TextRows(size_t cols) : cols_(cols) {}

  size_t cols() const { return cols_; }
  size_t size() const { return cols_ == 0 ? 0 : ends_.size() / cols_; }
  bool empty() const { return ends_.empty(); }

  // Appends a row of cols() cells: the cells given (at most cols()), then
  // empty ones.
  void Add(std::span<const std::string_view> cells);
  void Add(std::initializer_list<std::string_view> cells) { Add(std::span(cells.begin(), cells.size())); }
  // The first `rows` rows kept, those after them let go of (none when there
  // are no more); their texts' room is used again.
  void DropTo(size_t rows);
  // The text of cell `col` of row `row`.
  std::string_view At(size_t row, size_t col) const;

  // The memory the rows hold: their blocks and the cells' places.
  size_t Bytes() const;

 private:
  void Put(std::string_view text);

  size_t cols_;
  // The texts, a cell never across two blocks. Block b holds the places
  // bases_[b] to bases_[b] + its capacity.
  std::vector<std::string> blocks_;
  std::vector<uint64_t> bases_;
  std::deque<uint64_t> ends_;  // the place where each cell ends, row after row
};

// A row of `Item`, a struct of text fields: `fields` names them in the
// order of the row's cells.
template <class Item, size_t N>
using TextFields = std::array<std::string Item::*, N>;

template <class Item, size_t N>
void AddItem(TextRows& rows, const Item& item, const TextFields<Item, N>& fields) {
  std::array<std::string_view, N> cells;
  for (size_t i = 0; i < N; ++i) cells[i] = item.*fields[i];
  rows.Add(cells);
}

template <class Item, size_t N>
Item ItemAt(const TextRows& rows, size_t row, const TextFields<Item, N>& fields) {
  Item item{};
  for (size_t i = 0; i < N; ++i) item.*fields[i] = std::string(rows.At(row, i));
  return item;
}

}  // namespace output
