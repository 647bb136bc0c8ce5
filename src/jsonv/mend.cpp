// The library reader refuses what our own reader reads in its own way: ill-
// formed UTF-8 and lone surrogate escapes in strings (read as U+FFFD) and
// numbers beyond the largest double (read as infinities). It reads the text
// through a Mender, which hands it the text piece by piece with these mended,
// so that no mended copy of a whole answer is ever made.
#include <algorithm>
#include <array>
#include <string_view>

#include "jsonv/number.h"
#include "jsonv/reader.h"
#include "jsonv/utf8.h"

namespace jsonv::detail {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsNumberByte(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The digits of the zeros that stand for numbers beyond the largest double,
// handed out this many at a time.
constexpr char kZeros[] = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr size_t kZerosLength = sizeof kZeros - 1;

// U+FFFD as many times as ill-formed bytes are mended at once at most.
constexpr size_t kReplacementsLength = 64;
constexpr auto kReplacementsText = [] {
  std::array<char, 3 * kReplacementsLength> text{};
  for (size_t i = 0; i < text.size(); ++i) text[i] = kReplacement[i % 3];
  return text;
}();
constexpr std::string_view kReplacements(kReplacementsText.data(), kReplacementsText.size());

// How much of the start and of the end of a long string, run of digits or
// run of blanks the Mender keeps when it leaves out the middle: more than an
// error text ever shows of it.
constexpr size_t kKept = size_t{64} << 10;

// The end of the escape, the byte or the well-formed sequence at p inside a
// string; a cut there leaves what the string reads as whole but for U+FFFD.
const char* NextUnit(const char* p, const char* end) {
  unsigned cp = 0;
  if (*p != '\\') return p + 1;
  if (end - p >= 6 && p[1] == 'u' && Hex4(p + 2, cp)) return p + 6;
  return p + std::min<std::ptrdiff_t>(end - p, 2);
}

// Where the string whose content goes on at p ends: its closing quote, the
// control byte that faults it, or the end of the text.
const char* StringEnd(const char* p, const char* end) {
  while (p != end && *p != '"' && static_cast<unsigned char>(*p) >= 0x20) p = NextUnit(p, end);
  return p;
}

}  // namespace

Mender::Mender(std::string_view text, bool shorten, bool beyond)
    : text_(text), p_(text.data()), run_(text.data()), shorten_(shorten), mend_beyond_(beyond) {}

bool Mender::Next(std::string_view& piece) {
  Piece next;
  if (!Walk(next)) return false;
  piece = next.bytes;
  if (!piece.empty()) {
    before_ = last_;
    last_ = {handed_, next};
    handed_ += piece.size();
  }
  return true;
}

size_t Mender::Origin(size_t read) const {
  if (read == 0) return 0;
  // Past the last piece: the reader has met the end of the text, which it
  // counts as one more byte read.
  const size_t handed_end = last_.start + last_.piece.bytes.size();
  if (read > handed_end) return last_.piece.origin + last_.piece.consumed + (read - handed_end);
  for (const Handed* h : {&last_, &before_}) {
    const size_t size = h->piece.bytes.size();
    if (size == 0 || read <= h->start || read > h->start + size) continue;
    // Within a piece of the text as it stands, byte for byte; a replacement
    // stands whole for what it replaced.
    const bool as_is = h->piece.bytes.data() == text_.data() + h->piece.origin;
    return h->piece.origin + (as_is ? read - h->start : h->piece.consumed);
  }
  return std::string_view::npos;
}

bool Mender::Walk(Piece& piece) {
  if (!due_.bytes.empty()) {
    piece = due_;
    due_ = {};
    return true;
  }
  if (zeros_ > 0) {
    const size_t n = std::min(zeros_, kZerosLength);
    piece = {std::string_view(kZeros, n), zeros_origin_, n};
    zeros_ -= n;
    zeros_origin_ += n;
    return true;
  }
  const char* const end = text_.data() + text_.size();
  if (run_ == end) return false;
  // The text as it stands up to `at`, and then `with` for the `length`
  // bytes there (none: they are left out), standing for the first
  // `stands_for` of them.
  auto mend = [&](const char* at, size_t length, std::string_view with, size_t stands_for = 0) {
    const auto origin = static_cast<size_t>(run_ - text_.data());
    const Piece replacement{with, static_cast<size_t>(at - text_.data()), stands_for ? stands_for : length};
    if (at == run_ && !with.empty()) {
      piece = replacement;
    } else {
      piece = {std::string_view(run_, static_cast<size_t>(at - run_)), origin, static_cast<size_t>(at - run_)};
      due_ = replacement;
      if (with.empty()) piece.consumed += length;  // left out: counted with the piece before
    }
    p_ = run_ = at + length;
    return true;
  };
  // Walked as the library reader lexes it: outside strings every byte stands
  // but for numbers beyond the largest double; inside, escapes and well-
  // formed sequences stand.
  while (p_ != end) {
    const auto u = static_cast<unsigned char>(*p_);
    if (shorten_ && !in_string_ && IsSpace(*p_)) {
      // A long run of blanks loses its middle too.
      const char* stop = p_;
      while (stop != end && IsSpace(*stop)) ++stop;
      if (static_cast<size_t>(stop - p_) > 2 * kKept) return mend(p_ + kKept, (stop - p_) - 2 * kKept, {});
      p_ = stop;
    } else if (!in_string_ && p_ < number_end_) {
      // The rest of a long number: a long run of digits in it loses its middle.
      const char* digits = p_;
      while (digits != number_end_ && !IsDigit(*digits)) ++digits;
      const char* stop = digits;
      while (stop != number_end_ && IsDigit(*stop)) ++stop;
      if (static_cast<size_t>(stop - digits) > 2 * kKept) return mend(digits + kKept, (stop - digits) - 2 * kKept, {});
      p_ = stop;
    } else if (!in_string_ && IsNumberByte(*p_)) {
      // A run of the bytes of numbers is one number only when the whole of
      // it is; any other run ("--1", "1e5e5", the "e" that ends true) stays
      // as it is, so that no mending makes a faulty text sound.
      const char* stop = p_;
      while (stop != end && IsNumberByte(*stop)) ++stop;
      const auto length = static_cast<size_t>(stop - p_);
      bool integer = true;
      if (ScanNumber(p_, stop, integer) == stop) {
        // A whole number of fewer than 309 digits fits a double.
        if (mend_beyond_ && (!integer || length > 308) && Overflowed(std::string_view(p_, length))) {
          // A zero of the same length (of at most 2 kKept bytes when
          // shortened) keeps the places the library reader's errors name.
          beyond_.push_back({numbers_++, static_cast<size_t>(p_ - text_.data()), length});
          zeros_ = (shorten_ ? std::min(length, 2 * kKept) : length) - 2;
          const size_t zeros_at = length - zeros_;
          zeros_origin_ = static_cast<size_t>(p_ - text_.data()) + zeros_at;
          return mend(p_, length, "0e", zeros_at);
        }
        ++numbers_;
      }
      if (shorten_ && length > 2 * kKept) {
        number_end_ = stop;
      } else {
        p_ = stop;
      }
    } else if (!in_string_ || u == '"') {
      in_string_ = in_string_ != (u == '"');
      string_start_ = p_ + 1;
      ++p_;
    } else if (shorten_ && string_start_ != nullptr && static_cast<size_t>(p_ - string_start_) >= kKept) {
      // A long string loses its middle, cut between escapes and sequences.
      string_start_ = nullptr;
      const char* const stop = StringEnd(p_, end);
      if (static_cast<size_t>(stop - p_) > kKept) {
        const char* resume = p_;
        while (stop - resume > static_cast<std::ptrdiff_t>(kKept)) resume = NextUnit(resume, stop);
        return mend(p_, static_cast<size_t>(resume - p_), {});
      }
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
      if (n == 0) {
        // A run of such bytes is mended at once.
        size_t bytes = 1;
        while (bytes < kReplacementsLength && p_ + bytes != end && static_cast<unsigned char>(p_[bytes]) >= 0x80 &&
               UTF8Length(p_ + bytes, end) == 0) {
          ++bytes;
        }
        return mend(p_, bytes, kReplacements.substr(0, 3 * bytes));
      }
      p_ += n;
    } else {
      ++p_;
    }
  }
  const auto origin = static_cast<size_t>(run_ - text_.data());
  piece = {std::string_view(run_, static_cast<size_t>(end - run_)), origin, static_cast<size_t>(end - run_)};
  run_ = end;
  return true;
}

}  // namespace jsonv::detail
