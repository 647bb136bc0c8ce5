#pragma once
// An output stream buffer for a console: it hands its writer whole UTF-8
// characters only. A console draws each write by itself, so a character
// split between two writes would show as two replacement marks; the bytes
// of a character left unfinished by one write are kept for the next.
// Nothing else is held back: each write reaches the writer at once, as an
// unbuffered stream's would, so prompts and streamed lines need no flush.
#include <functional>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>

namespace platform {

// How many bytes at the start of `bytes` end on a character boundary: all
// of them, less an unfinished multi-byte character at the end. Bytes that
// can never be part of a character (a stray continuation byte, a lead byte
// followed by a byte that does not continue it) count as finished.
size_t WholeCharactersPrefix(std::string_view bytes);

class ConsoleStreamBuf : public std::streambuf {
 public:
  // `write` gets each piece of text and says whether it was written.
  using Writer = std::function<bool(std::string_view)>;
  explicit ConsoleStreamBuf(Writer write);
  // Both write an unfinished character still kept as it is.
  ~ConsoleStreamBuf() override;
  void WritePending();
  ConsoleStreamBuf(const ConsoleStreamBuf&) = delete;
  ConsoleStreamBuf& operator=(const ConsoleStreamBuf&) = delete;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  bool Put(std::string_view bytes);

  Writer write_;
  std::mutex mutex_;
  std::string pending_;  // an unfinished character's first bytes
};

}  // namespace platform
