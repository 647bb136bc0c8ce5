#pragma once
// A child's output stream cut into lines (the child-process files of every
// system share it).
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace platform {

// Cuts one stream into lines. After a line that is too long nothing more of
// the stream is delivered, though the stream is still read to its end so
// that the child never blocks on a full pipe.
class LineCutter {
 public:
  LineCutter(Stream stream, const LineSink& on_line) : stream_(stream), on_line_(on_line) {}

  void Feed(std::string_view chunk) {
    while (!overflowed_ && !chunk.empty()) {
      const size_t nl = chunk.find('\n');
      line_.append(chunk.substr(0, nl == std::string_view::npos ? chunk.size() : nl));
      // A line fits when it and its line end fit the buffer.
      if (line_.size() + 1 > kMaxChildLineBytes) {
        overflowed_ = true;
        line_.clear();
        return;
      }
      if (nl == std::string_view::npos) return;
      Deliver();
      chunk.remove_prefix(nl + 1);
    }
  }
  // The end of the stream: a last line without "\n" counts too.
  void Finish() {
    if (!overflowed_ && !line_.empty()) Deliver();
  }

 private:
  void Deliver() {
    std::string_view line = line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (on_line_) on_line_(stream_, line);
    line_.clear();
  }

  Stream stream_;
  const LineSink& on_line_;
  std::string line_;
  bool overflowed_ = false;
};

}  // namespace platform
