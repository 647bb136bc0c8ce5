#include <algorithm>
#include <charconv>
#include <cmath>

#include "jsonv/json.h"
#include "jsonv/write_text.h"

namespace jsonv {

namespace {

// The most bytes the writer puts past a bound before it stops: an escape,
// or a separator, a line's indent and a literal of a few bytes.
constexpr size_t kPastTheBound = 64;

// Makes room for `n` bytes in all, no more: std::string::reserve would
// double a capacity asked to grow by less than that.
void ReserveExactly(std::string& s, size_t n) {
  if (n <= s.capacity()) return;
  std::string grown;
  grown.reserve(n);
  grown.append(s);
  s = std::move(grown);
}

// The writer's text appended to a string, which is over once it passed
// `max` bytes.
class ToString {
 public:
  ToString(std::string& s, size_t max)
      : s_(s), max_(max), most_room_(max > SIZE_MAX - kPastTheBound ? SIZE_MAX : max + kPastTheBound) {}

  void put(char c) {
    Grow(1);
    s_.push_back(c);
  }
  void append(const char* p, size_t n) {
    Grow(n);
    s_.append(p, n);
  }
  void fill(size_t n, char c) {
    Grow(n);
    s_.append(n, c);
  }
  void expect(size_t n) { ReserveExactly(s_, std::min(s_.size() + n, max_)); }
  size_t room() const { return max_ - s_.size(); }
  bool over() const { return s_.size() > max_; }

 private:
  // A string doubles its capacity as it grows; a bounded one never gets
  // room far past its bound that way, so that a text cut short there holds
  // no more than the bound and the few bytes the writer passes it by.
  void Grow(size_t n) {
    if (n <= s_.capacity() - s_.size() || most_room_ == SIZE_MAX || 2 * s_.capacity() <= most_room_) return;
    ReserveExactly(s_, std::max(s_.size() + n, most_room_));
  }

  std::string& s_;
  const size_t max_;
  const size_t most_room_;
};

}  // namespace

std::string FormatFloat(double d) {
  if (!std::isfinite(d)) return "null";
  // Negative zero is written as 0: the reader takes "-0" for the integer 0,
  // so this keeps write-read-write stable.
  if (d == 0) return "0";
  char buf[64];
  double a = std::fabs(d);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // Exponents are written without a leading zero: 1e-07 becomes 1e-7.
    size_t e = s.find('e');
    if (e != std::string::npos && e + 3 < s.size() + 1 && s[e + 2] == '0' && s.size() - e == 4) {
      s.erase(e + 2, 1);
    }
    return s;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

bool AppendQuoted(std::string& out, std::string_view s, size_t max_size, bool escape_html) {
  ToString to(out, max_size);
  return detail::AppendQuoted(to, s, escape_html);
}

std::string Quote(std::string_view s, bool escape_html) {
  std::string out;
  AppendQuoted(out, s, SIZE_MAX, escape_html);
  return out;
}

bool WriteTo(std::string& out, const Value& v, WriteOptions opts) {
  ToString to(out, opts.max_size);
  return detail::WriteValue(to, v, opts, 0);
}

std::string Write(const Value& v, WriteOptions opts) {
  std::string out;
  WriteTo(out, v, opts);
  return out;
}

}  // namespace jsonv
