/*
 * Builds a multipart body as an ordered list of pieces, text held in memory and files named by
 * path, then serves it through Read. The writer appends part heads and field values to pending_;
 * EndText turns that text into a piece before each file and at Close, so text added after the last
 * file is sent only once Close has run. Read walks the pieces with at_ and text_pos_ and keeps at
 * most one file open.
 */
#include "client/form_stream.h"

#include <algorithm>
#include <cstring>

namespace client {

FormStream::FormStream() : writer_(StringSink(pending_)) {}

FormStream::FormStream(std::string boundary) : writer_(StringSink(pending_), std::move(boundary)) {}

void FormStream::EndText() {
  if (pending_.empty()) return;
  pieces_.push_back({std::move(pending_), "", std::nullopt});
  // A moved-from string has an unspecified value, and the writer's sink goes on appending to this
  // same object, so it is emptied explicitly.
  pending_.clear();
}

void FormStream::AddField(std::string_view name, std::string_view value) { (void)writer_.WriteField(name, value); }

void FormStream::AddFile(std::string_view name, std::string_view filename, std::string path,
                         std::optional<int64_t> size, std::string_view content_type) {
  (void)writer_.CreateFormFile(name, filename, content_type);
  EndText();
  pieces_.push_back({"", std::move(path), size});
}

void FormStream::Close() {
  (void)writer_.Close();
  EndText();
}

tl::expected<size_t, std::string> FormStream::Read(char* buf, size_t cap) {
  if (!failure_.empty()) return tl::unexpected(failure_);
  size_t filled = 0;
  while (filled < cap && at_ < pieces_.size()) {
    Piece& piece = pieces_[at_];
    if (piece.file_path.empty()) {
      const size_t n = std::min(cap - filled, piece.text.size() - text_pos_);
      std::memcpy(buf + filled, piece.text.data() + text_pos_, n);
      filled += n;
      text_pos_ += n;
      if (text_pos_ == piece.text.size()) {
        ++at_;
        text_pos_ = 0;
      }
      continue;
    }
    if (!file_) {
      auto opened = BodyFile::Open(piece.file_path, piece.size);
      if (!opened) {
        failure_ = std::move(opened.error());
        return tl::unexpected(failure_);
      }
      file_.emplace(std::move(*opened));
    }
    auto n = file_->Read(buf + filled, cap - filled);
    if (!n) {
      failure_ = std::move(n.error());
      return tl::unexpected(failure_);
    }
    // A file piece ends only at a read of 0; the loop then fills the rest of buf from the next
    // piece.
    if (*n == 0) {
      file_.reset();
      ++at_;
    }
    filled += *n;
  }
  return filled;
}

BodyReader FormStream::Reader() {
  return [this](char* buf, size_t cap) { return Read(buf, cap); };
}

}  // namespace client
