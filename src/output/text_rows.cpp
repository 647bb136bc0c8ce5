#include "output/text_rows.h"

#include <algorithm>

namespace output {
namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;

}  // namespace

void TextRows::Put(std::string_view text) {
  if (!text.empty() && (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size())) {
    // A new block, after the places of the last one; a text longer than a
    // block gets one of its own.
    const uint64_t base = blocks_.empty() ? 0 : bases_.back() + blocks_.back().capacity();
    blocks_.emplace_back().reserve(std::max(kBlockBytes, text.size()));
    bases_.push_back(base);
  }
  if (!text.empty()) blocks_.back().append(text);
  ends_.push_back(blocks_.empty() ? 0 : bases_.back() + blocks_.back().size());
}

void TextRows::Add(std::span<const std::string_view> cells) {
  for (size_t c = 0; c < cols_; ++c) Put(c < cells.size() ? cells[c] : std::string_view());
}

void TextRows::DropTo(size_t rows) {
  if (rows >= size()) return;
  ends_.resize(rows * cols_);
  // The blocks that hold texts of the rows kept, the last of them cut to
  // where their texts end.
  const uint64_t end = ends_.empty() ? 0 : ends_.back();
  const auto kept = static_cast<size_t>(std::lower_bound(bases_.begin(), bases_.end(), end) - bases_.begin());
  blocks_.resize(kept);
  bases_.resize(kept);
  if (!blocks_.empty()) blocks_.back().resize(static_cast<size_t>(end - bases_.back()));
}

std::string_view TextRows::At(size_t row, size_t col) const {
  const size_t i = row * cols_ + col;
  const uint64_t end = ends_[i];
  const uint64_t previous = i == 0 ? 0 : ends_[i - 1];
  if (end == previous) return {};
  // The block that holds the text: the last to start before its end. The
  // text starts where the cell before ended, or where its block starts.
  const size_t b = static_cast<size_t>(std::lower_bound(bases_.begin(), bases_.end(), end) - bases_.begin()) - 1;
  const uint64_t start = std::max(previous, bases_[b]);
  return std::string_view(blocks_[b]).substr(static_cast<size_t>(start - bases_[b]), static_cast<size_t>(end - start));
}

size_t TextRows::Bytes() const {
  size_t n = ends_.size() * sizeof(uint64_t) + bases_.capacity() * sizeof(uint64_t) +
             blocks_.capacity() * sizeof(std::string);
  for (const std::string& b : blocks_) n += b.capacity();
  return n;
}

}  // namespace output
