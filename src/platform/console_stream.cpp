/*
 * Cuts a byte stream at UTF-8 character boundaries before it reaches the writer. xsputn and
 * overflow both go through Put, which joins the bytes kept in pending_ with the new ones, writes
 * the whole characters and keeps the rest. The mutex is held during the writer's call too, so the
 * writer must not print to this same buffer.
 */
#include "platform/console_stream.h"

#include <utility>

namespace platform {
namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the character a lead byte starts; 1 for anything that is
// not the lead of a multi-byte character.
size_t LeadLength(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

}  // namespace

size_t WholeCharactersPrefix(std::string_view bytes) {
  // Only the last three bytes can belong to an unfinished character.
  const size_t n = bytes.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if (IsContinuation(b)) continue;
    // Ending in E2 82, the lead is met at back 2 but needs 3, so both bytes are held back; E2 82
    // AC counts in full.
    return LeadLength(b) > back ? n - back : n;
  }
  return n;
}

ConsoleStreamBuf::ConsoleStreamBuf(Writer write) : write_(std::move(write)) {}

ConsoleStreamBuf::~ConsoleStreamBuf() { WritePending(); }

void ConsoleStreamBuf::WritePending() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pending_.empty()) (void)write_(pending_);
  pending_.clear();
}

bool ConsoleStreamBuf::Put(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Outlives the branch because `bytes` may view it until the return.
  std::string joined;
  if (!pending_.empty()) {
    joined = std::move(pending_) + std::string(bytes);
    pending_.clear();
    bytes = joined;
  }
  const size_t whole = WholeCharactersPrefix(bytes);
  pending_.assign(bytes.substr(whole));
  // A lone unfinished character counts as success without calling the writer.
  return whole == 0 || write_(bytes.substr(0, whole));
}

std::streamsize ConsoleStreamBuf::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return 0;
  return Put(std::string_view(s, static_cast<size_t>(n))) ? n : 0;
}

ConsoleStreamBuf::int_type ConsoleStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return Put(std::string_view(&ch, 1)) ? c : traits_type::eof();
}

}  // namespace platform
