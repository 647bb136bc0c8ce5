// The writer's text handed on in chunks (json.h: ChunkWriter).
#include <algorithm>

#include "jsonv/json.h"
#include "jsonv/write_text.h"

namespace jsonv {

namespace detail {

// The writer's text into a ChunkWriter's chunk, passed on whenever it is
// full; over once the sink refused one.
class ToChunks {
 public:
  explicit ToChunks(ChunkWriter& w) : w_(w) {}

  void put(char c) {
    if (w_.chunk_.size() == ChunkWriter::kChunkSize) w_.Pass();
    w_.chunk_.push_back(c);
  }
  void append(const char* p, size_t n) {
    while (n > 0 && !w_.failed_) {
      if (w_.chunk_.size() == ChunkWriter::kChunkSize) w_.Pass();
      const size_t k = std::min(n, ChunkWriter::kChunkSize - w_.chunk_.size());
      w_.chunk_.append(p, k);
      p += k;
      n -= k;
    }
  }
  // A line's indent: a few blanks.
  void fill(size_t n, char c) {
    for (; n > 0; --n) put(c);
  }
  // The chunk has its room from the start.
  void expect(size_t) {}
  size_t room() const { return SIZE_MAX; }
  bool over() const { return w_.failed_; }

 private:
  ChunkWriter& w_;
};

}  // namespace detail

ChunkWriter::ChunkWriter(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {
  chunk_.reserve(kChunkSize);
}

void ChunkWriter::Pass() {
  if (!failed_ && !chunk_.empty()) failed_ = !sink_(chunk_);
  chunk_.clear();
}

bool ChunkWriter::Write(const Value& v, const WriteOptions& opts, int depth) {
  detail::ToChunks to(*this);
  return detail::WriteValue(to, v, opts, depth) && !failed_;
}

bool ChunkWriter::Append(std::string_view text) {
  detail::ToChunks to(*this);
  detail::Put(to, text);
  return !failed_;
}

bool ChunkWriter::Quoted(std::string_view s, bool escape_html) {
  detail::ToChunks to(*this);
  return detail::AppendQuoted(to, s, escape_html);
}

bool ChunkWriter::Flush() {
  Pass();
  return !failed_;
}

}  // namespace jsonv
