// The library reader refuses what our own reader reads in its own way: ill-
// formed UTF-8 and lone surrogate escapes in strings (read as U+FFFD) and
// numbers beyond the largest double (read as infinities). It reads the text
// through a Mender, which hands it the text piece by piece with these mended,
// so that no mended copy of a whole answer is ever made.
#include <algorithm>

#include "jsonv/number.h"
#include "jsonv/reader.h"
#include "jsonv/utf8.h"

namespace jsonv::detail {
namespace {

bool IsNumberByte(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The digits of the zeros that stand for numbers beyond the largest double,
// handed out this many at a time.
constexpr char kZeros[] = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr size_t kZerosLength = sizeof kZeros - 1;

}  // namespace

Mender::Mender(std::string_view text) : text_(text), p_(text.data()), run_(text.data()) {}

bool Mender::Next(std::string_view& piece) {
  if (!due_.empty()) {
    piece = due_;
    due_ = {};
    return true;
  }
  if (zeros_ > 0) {
    const size_t n = std::min(zeros_, kZerosLength);
    zeros_ -= n;
    piece = std::string_view(kZeros, n);
    return true;
  }
  const char* const end = text_.data() + text_.size();
  if (run_ == end) return false;
  // The text as it stands up to the next byte to mend, which is due next.
  auto mend = [&](const char* at, size_t length, std::string_view with) {
    piece = std::string_view(run_, static_cast<size_t>(at - run_));
    due_ = with;
    p_ = run_ = at + length;
    return true;
  };
  // Walked as the library reader lexes it: outside strings every byte stands
  // but for numbers beyond the largest double; inside, escapes and well-
  // formed sequences stand.
  while (p_ != end) {
    const auto u = static_cast<unsigned char>(*p_);
    if (!in_string_ && IsNumberByte(*p_)) {
      // A run of the bytes of numbers is one number only when the whole of
      // it is; any other run ("--1", "1e5e5", the "e" that ends true) stays
      // as it is, so that no mending makes a faulty text sound.
      const char* stop = p_;
      while (stop != end && IsNumberByte(*stop)) ++stop;
      const auto length = static_cast<size_t>(stop - p_);
      bool integer = true;
      if (ScanNumber(p_, stop, integer) == stop) {
        // A whole number of fewer than 309 digits fits a double.
        if ((!integer || length > 308) && Overflowed(std::string_view(p_, length))) {
          // A zero of the same length keeps the places the library reader's
          // errors name.
          beyond_.push_back({numbers_++, static_cast<size_t>(p_ - text_.data()), length});
          zeros_ = length - 2;
          return mend(p_, length, "0e");
        }
        ++numbers_;
      }
      p_ = stop;
    } else if (!in_string_ || u == '"') {
      in_string_ = in_string_ != (u == '"');
      ++p_;
    } else if (u == '\\') {
      unsigned cp = 0, low = 0;
      if (end - p_ < 6 || p_[1] != 'u' || !Hex4(p_ + 2, cp)) {
        p_ += end - p_ >= 2 ? 2 : 1;  // another escape (or a bad one, which the reader refuses)
      } else if (IsHighSurrogate(cp) && LowSurrogateEscapeAt(p_ + 6, end, low)) {
        p_ += 12;
      } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
        return mend(p_, 6, "\\ufffd");
      } else {
        p_ += 6;
      }
    } else if (u >= 0x80) {
      const size_t n = UTF8Length(p_, end);
      if (n == 0) return mend(p_, 1, kReplacement);
      p_ += n;
    } else {
      ++p_;
    }
  }
  piece = std::string_view(run_, static_cast<size_t>(end - run_));
  run_ = end;
  return true;
}

}  // namespace jsonv::detail
