// The writer's text handed on in pieces (json.h: PieceWriter).
#include <algorithm>

#include "jsonv/json.h"
#include "jsonv/write_text.h"

namespace jsonv {

namespace detail {

// The writer's text into a PieceWriter's piece, passed on whenever it is
// full; over once the sink refused one.
class ToPieces {
 public:
  explicit ToPieces(PieceWriter& w) : w_(w) {}

  void put(char c) {
    if (w_.piece_.size() == PieceWriter::kPieceSize) w_.Pass();
    w_.piece_.push_back(c);
  }
  void append(const char* p, size_t n) {
    while (n > 0 && !w_.failed_) {
      if (w_.piece_.size() == PieceWriter::kPieceSize) w_.Pass();
      const size_t k = std::min(n, PieceWriter::kPieceSize - w_.piece_.size());
      w_.piece_.append(p, k);
      p += k;
      n -= k;
    }
  }
  // A line's indent: a few blanks.
  void fill(size_t n, char c) {
    for (; n > 0; --n) put(c);
  }
  // The piece has its room from the start.
  void expect(size_t) {}
  size_t room() const { return SIZE_MAX; }
  bool over() const { return w_.failed_; }

 private:
  PieceWriter& w_;
};

}  // namespace detail

PieceWriter::PieceWriter(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {
  piece_.reserve(kPieceSize);
}

void PieceWriter::Pass() {
  if (!failed_ && !piece_.empty()) failed_ = !sink_(piece_);
  piece_.clear();
}

bool PieceWriter::Write(const Value& v, const WriteOptions& opts, int depth) {
  detail::ToPieces to(*this);
  return detail::WriteValue(to, v, opts, depth) && !failed_;
}

bool PieceWriter::Append(std::string_view text) {
  detail::ToPieces to(*this);
  detail::Put(to, text);
  return !failed_;
}

bool PieceWriter::Quoted(std::string_view s, bool escape_html) {
  detail::ToPieces to(*this);
  return detail::AppendQuoted(to, s, escape_html);
}

bool PieceWriter::Flush() {
  Pass();
  return !failed_;
}

}  // namespace jsonv
