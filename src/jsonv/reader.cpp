// Our own JSON reader, for speed: one pass over the text straight into
// values, each object and list sized exactly once. It takes only text that is
// plainly valid (but for ill-formed UTF-8 and lone surrogates in strings,
// which both readers read as U+FFFD, and numbers beyond the largest double,
// which both read as infinities); anything else (syntax errors, numbers
// nearer to zero than the smallest double, nesting too deep) it leaves to
// the library reader in parse.cpp, which then decides and words the error,
// so both readers accept and build the same values.
#include "jsonv/reader.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>

#include "jsonv/number.h"
#include "jsonv/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jsonv::detail {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendUTF8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

class Reader {
 public:
  Reader(std::string_view text, const ReadLimits& limits)
      : p_(text.data()),
        end_(text.data() + text.size()),
        limits_(limits),
        max_values_(limits.max_values),
        texts_(limits.sink != nullptr && limits.sink->member_text ? &limits.sink->member_text : nullptr) {}

  ReadResult Run() {
    SkipSpace();
    if (!ReadAny()) return Fail();
    SkipSpace();
    if (p_ != end_ || !frames_.empty()) return Fail();
    // A repeated member name may have replaced the sink's list (or an object
    // holding it) by a later value: have the text read again without sink.
    if (repeated_ && limits_.sink != nullptr && limits_.sink->lists > 0) limits_.sink->lists = 2;
    ReadResult r;
    r.status = ReadStatus::Ok;
    r.value = std::move(items_.front());
    return r;
  }

 private:
  struct Frame {
    bool object;
    bool member;      // whether this container is the value of a member named `key`
    size_t start;     // first item (list) or member (object) of this container
    std::string key;
    bool sink = false;      // the list whose elements go to the sink
    bool streamed = false;  // an element of that list whose members go to the sink
    // A container of more than kLargeContainer elements gathers the rest of
    // them in a buffer of its own, which it keeps when it closes: the last
    // of own_members_ or own_items_.
    bool own = false;
  };


  ReadResult Fail() {
    ReadResult r;
    r.status = too_many_in_element_ ? ReadStatus::TooManyInElement
               : too_many_             ? ReadStatus::TooManyValues
                                       : ReadStatus::NotTaken;
    return r;
  }

  void SkipSpace() {
    while (p_ != end_ && IsSpace(*p_)) ++p_;
  }

  // Whether the next byte but blanks is `c` (p_ then at it). Compact answers
  // have no blanks: that case is tried first.
  [[gnu::always_inline]] bool At(char c) {
    if (p_ != end_ && *p_ == c) return true;
    SkipSpace();
    return p_ != end_ && *p_ == c;
  }

  bool Count() {
    if (sink_depth_ != 0 && limits_.max_element_values != 0) {
      // Within the sink's list: each element counts on its own.
      if (frames_.size() == sink_depth_) element_count_ = 0;
      if (++element_count_ > limits_.max_element_values) {
        too_many_in_element_ = true;
        return false;
      }
      return true;
    }
    if (++count_ > max_values_) {
      too_many_ = true;
      return false;
    }
    return true;
  }

  // Places a finished value in the container being read, or as the result.
  void Place(Value&& v, const std::string_view* key) {
    if (key != nullptr) {
      Frame& f = frames_.back();
      if (f.streamed) {
        limits_.sink->member(*key, std::move(v));
      } else if (f.own) {
        own_members_.back().emplace_back(std::string(*key), std::move(v));
      } else {
        members_.emplace_back(std::string(*key), std::move(v));
        if (members_.size() - f.start >= kLargeContainer) Spill(f, members_, own_members_);
      }
    } else if (frames_.empty()) {
      items_.push_back(std::move(v));
    } else if (Frame& f = frames_.back(); f.sink) {
      limits_.sink->each(std::move(v));
    } else if (f.own) {
      own_items_.back().push_back(std::move(v));
    } else {
      items_.push_back(std::move(v));
      if (items_.size() - f.start >= kLargeContainer) Spill(f, items_, own_items_);
    }
  }

  // The elements of the innermost container, the last ones of `scratch`,
  // moved into a buffer of its own, made with room to grow, on top of `own`.
  template <typename T>
  static void Spill(Frame& f, std::vector<T>& scratch, std::vector<std::vector<T>>& own) {
    const auto first = scratch.begin() + static_cast<std::ptrdiff_t>(f.start);
    std::vector<T>& buffer = own.emplace_back();
    buffer.reserve(2 * static_cast<size_t>(scratch.end() - first));
    buffer.insert(buffer.end(), std::make_move_iterator(first), std::make_move_iterator(scratch.end()));
    scratch.erase(first, scratch.end());
    f.own = true;
  }

  // A closing container's elements: its own buffer as it is, or those
  // from `f.start` on moved out of `scratch` at their exact size.
  template <typename T>
  static std::vector<T> Take(const Frame& f, std::vector<T>& scratch, std::vector<std::vector<T>>& own) {
    if (f.own) {
      std::vector<T> out = std::move(own.back());
      own.pop_back();
      return out;
    }
    const auto first = scratch.begin() + static_cast<std::ptrdiff_t>(f.start);
    std::vector<T> out;
    out.reserve(static_cast<size_t>(scratch.end() - first));
    out.insert(out.end(), std::make_move_iterator(first), std::make_move_iterator(scratch.end()));
    scratch.erase(first, scratch.end());
    return out;
  }

  // The whole value at p_, its containers walked without recursion.
  bool ReadAny() {
    std::string_view key;  // in the text, or in key_buf_
    bool in_object = false;  // whether the value being read is a member's
    for (;;) {
      if (in_object && texts_ && frames_.back().streamed) {
        const TextsStop stop = ReadTextMembers(key);
        if (stop == TextsStop::Failed) return false;
        if (stop == TextsStop::AfterValue) {
          if (!AfterValue(key, in_object)) return false;
          if (frames_.empty()) return true;
          continue;
        }
      }
      SkipSpace();
      if (p_ == end_) return false;
      if (!Count()) return false;
      const char c = *p_;
      if (c == '{' || c == '[') {
        if (static_cast<int>(frames_.size()) >= limits_.max_depth) return false;
        ++p_;
        const bool object = c == '{';
        const bool sink = !object && in_object && IsSinkList(key);
        const bool streamed = object && !frames_.empty() && frames_.back().sink && limits_.sink->open &&
                              limits_.sink->open();
        frames_.push_back(Frame{object, in_object, object ? members_.size() : items_.size(),
                                in_object ? std::string(key) : std::string(), sink, streamed, false});
        if (sink) {
          ++limits_.sink->lists;
          sink_depth_ = frames_.size();
        }
        SkipSpace();
        if (p_ != end_ && *p_ == (object ? '}' : ']')) {
          ++p_;
          if (!Close()) return false;
        } else if (object) {
          if (!ReadKey(key)) return false;
          in_object = true;
          continue;
        } else {
          in_object = false;
          continue;
        }
      } else {
        Value v;
        if (!ReadScalar(v)) return false;
        Place(std::move(v), in_object ? &key : nullptr);
      }
      if (!AfterValue(key, in_object)) return false;
      if (frames_.empty()) return true;
    }
  }

  enum class TextsStop { AtValue, AfterValue, Failed };

  // In an object whose members go to the sink one by one, the run of members
  // whose values are strings, in one tight loop: it stops at a value of
  // another kind (p_ at it, `key` its member's name) or after a string that
  // no comma follows.
  TextsStop ReadTextMembers(std::string_view& key) {
    for (;;) {
      if (!At('"')) return TextsStop::AtValue;
      if (!Count()) return TextsStop::Failed;
      std::string_view text;
      if (!ReadStringView(text, text_buf_)) return TextsStop::Failed;
      (*texts_)(key, text);
      if (!At(',')) return TextsStop::AfterValue;
      ++p_;
      if (!ReadKey(key)) return TextsStop::Failed;
    }
  }

  // After a value: a comma and the next member's name or the next element,
  // or the end of one or more containers (all of them: frames_ empty).
  [[gnu::always_inline]] bool AfterValue(std::string_view& key, bool& in_object) {
    while (!frames_.empty()) {
      SkipSpace();
      if (p_ == end_) return false;
      const bool object = frames_.back().object;
      if (*p_ == ',') {
        ++p_;
        in_object = object;
        return !object || ReadKey(key);
      }
      if (*p_ != (object ? '}' : ']')) return false;
      ++p_;
      if (!Close()) return false;
    }
    return true;
  }

  // Whether a list about to open as the member `key` of the innermost
  // object is the sink's: the top object, then objects through the path.
  bool IsSinkList(std::string_view key) const {
    const ListSink* s = limits_.sink;
    if (s == nullptr || s->path.empty() || frames_.size() != s->path.size() || key != s->path.back()) return false;
    for (size_t i = 0; i < frames_.size(); ++i) {
      if (!frames_[i].object) return false;
      if (i > 0 && frames_[i].key != s->path[i - 1]) return false;
    }
    return true;
  }

  // A member name and its colon.
  [[gnu::always_inline]] bool ReadKey(std::string_view& key) {
    if (!At('"')) return false;
    if (!ReadStringView(key, key_buf_)) return false;
    if (!At(':')) return false;
    ++p_;
    return true;
  }

  bool Close() {
    if (frames_.back().streamed) {
      frames_.pop_back();
      limits_.sink->close();
      return true;
    }
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (f.sink) sink_depth_ = 0;
    Value v;
    if (f.object) {
      Object o(limits_.objects_as_records);
      if (MergeRepeatedNames(f.own ? own_members_.back() : members_, f.own ? 0 : f.start, slots_)) repeated_ = true;
      o.members() = Take(f, members_, own_members_);
      v = Value(std::move(o));
    } else {
      v = Value(Take(f, items_, own_items_));
    }
    const std::string_view key(f.key);
    Place(std::move(v), f.member ? &key : nullptr);
    return true;
  }

  bool ReadScalar(Value& v) {
    const char c = *p_;
    if (c == '"') {
      std::string s;
      if (!ReadString(s)) return false;
      v = Value(std::move(s));
      return true;
    }
    if (c == '-' || IsDigit(c)) return ReadNumber(v);
    auto word = [&](std::string_view w) {
      if (static_cast<size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0) return false;
      p_ += w.size();
      return true;
    };
    if (word("true")) {
      v = Value(true);
      return true;
    }
    if (word("false")) {
      v = Value(false);
      return true;
    }
    if (word("null")) {
      v = Value();
      return true;
    }
    return false;
  }

  // At the opening quote; the decoded text into `out`.
  bool ReadString(std::string& out) {
    std::string_view text;
    if (!ReadStringView(text, out)) return false;
    if (text.data() != out.data()) out.assign(text);
    return true;
  }

  // Bytes up to the next quote, backslash, control byte or byte of a
  // multi-byte character: sixteen at a time with SSE2, eight at a time by
  // word arithmetic, then one by one at the end of the text. (Hand-written:
  // the bytes of a string are most of an answer, and a byte-by-byte loop or
  // three memchr calls cost several times as much.)
  void SkipPlain() {
    const char* p = p_;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' ');
    while (end_ - p >= 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // As signed bytes, those below ' ' are the control bytes and every byte
      // from 0x80 on.
      const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash)),
                                        _mm_cmplt_epi8(w, space));
      if (const int mask = _mm_movemask_epi8(stop); mask != 0) {
        p_ = p + std::countr_zero(static_cast<unsigned>(mask));
        return;
      }
      p += 16;
    }
#endif
    while (end_ - p >= 8) {
      uint64_t w = 0;
      std::memcpy(&w, p, 8);
      constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
      auto zero_byte = [](uint64_t x) { return (x - kOnes) & ~x & kHigh; };
      const uint64_t stop = zero_byte(w ^ (kOnes * '"')) | zero_byte(w ^ (kOnes * '\\')) |
                            ((w - kOnes * 0x20) & ~w & kHigh) | (w & kHigh);
      if (stop != 0) {
        // The lowest flagged byte is the first stop byte (little-endian load).
        p_ = p + std::countr_zero(stop) / 8;
        return;
      }
      p += 8;
    }
    while (p != end_) {
      const auto u = static_cast<unsigned char>(*p);
      if (u == '"' || u == '\\' || u < 0x20 || u >= 0x80) break;
      ++p;
    }
    p_ = p;
  }

  // At the opening quote. A string without escapes or multi-byte characters
  // (most of them) is a view of the text itself; any other is decoded into
  // `scratch` and viewed there.
  [[gnu::always_inline]] bool ReadStringView(std::string_view& text, std::string& scratch) {
    ++p_;
    const char* first = p_;
    SkipPlain();
    if (p_ != end_ && *p_ == '"') {
      text = std::string_view(first, static_cast<size_t>(p_ - first));
      ++p_;
      return true;
    }
    return ReadDecoded(first, text, scratch);
  }

  // The string from `first` on, which has more than plain bytes, decoded
  // into `scratch` (kept apart so that the plain case above stays small).
  [[gnu::noinline]] bool ReadDecoded(const char* first, std::string_view& text, std::string& scratch) {
    scratch.assign(first, p_);
    if (!ReadRest(scratch)) return false;
    text = scratch;
    return true;
  }

  // The rest of a string from p_ on, appended to `out`.
  bool ReadRest(std::string& out) {
    for (;;) {
      const char* run = p_;
      SkipPlain();
      out.append(run, p_);
      if (p_ == end_) return false;
      const auto u = static_cast<unsigned char>(*p_);
      if (u == '"') {
        ++p_;
        return true;
      }
      if (u < 0x20) return false;
      if (u >= 0x80) {
        // A byte that begins no well-formed sequence reads as U+FFFD.
        const size_t n = UTF8Length(p_, end_);
        if (n == 0) {
          out.append(kReplacement);
          ++p_;
        } else {
          out.append(p_, n);
          p_ += n;
        }
        continue;
      }
      if (!ReadEscape(out)) return false;
    }
  }

  // At the backslash.
  bool ReadEscape(std::string& out) {
    if (end_ - p_ < 2) return false;
    const char e = p_[1];
    p_ += 2;
    switch (e) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return false;
    }
    unsigned cp = 0;
    if (end_ - p_ < 4 || !Hex4(p_, cp)) return false;
    p_ += 4;
    // A surrogate reads as U+FFFD unless it is a high one followed by the
    // escape of a low one; what follows a lone one is read as it stands.
    unsigned low = 0;
    if (IsHighSurrogate(cp) && LowSurrogateEscapeAt(p_, end_, low)) {
      p_ += 6;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
      cp = 0xFFFD;
    }
    AppendUTF8(out, cp);
    return true;
  }

  // Integers become floating numbers that remember their decimal text;
  // other numbers remember the text as written.
  bool ReadNumber(Value& v) {
    const char* start = p_;
    bool integer = true;
    const char* stop = ScanNumber(p_, end_, integer);
    if (stop == nullptr) return false;
    p_ = stop;
    if (integer) {
      int64_t i = 0;
      auto r = std::from_chars(start, p_, i);
      if (r.ec == std::errc() && r.ptr == p_) {
        v = Value::Number(static_cast<double>(i), std::to_string(i));
        return true;
      }
      uint64_t u = 0;
      auto ru = std::from_chars(start, p_, u);
      if (ru.ec == std::errc() && ru.ptr == p_) {
        v = Value::Number(static_cast<double>(u), std::to_string(u));
        return true;
      }
    }
    double d = 0;
    auto r = std::from_chars(start, p_, d);
    if (r.ptr != p_) return false;
    if (r.ec != std::errc()) {
      // Nearer to zero than the smallest double, or beyond the largest one
      // where that fails the text: left to the library reader.
      const std::optional<double> beyond = Overflowed(std::string_view(start, static_cast<size_t>(p_ - start)));
      if (!beyond || limits_.refuse_beyond_double) return false;
      d = *beyond;
    }
    v = Value::Number(d, std::string(start, p_));
    return true;
  }

  const char* p_;
  const char* end_;
  const ReadLimits& limits_;
  const size_t max_values_;
  // The sink's taker of strings of streamed members as text, if it has one.
  const std::function<void(std::string_view, std::string_view)>* const texts_;
  size_t count_ = 0;
  bool too_many_ = false;
  // While the sink's list is open: the frames up to it, and the values of
  // its element being read.
  size_t sink_depth_ = 0;
  size_t element_count_ = 0;
  bool too_many_in_element_ = false;
  bool repeated_ = false;
  std::vector<Frame> frames_;
  std::vector<Value> items_;
  std::vector<ObjectMember> members_;
  std::vector<std::vector<Value>> own_items_;
  std::vector<std::vector<ObjectMember>> own_members_;
  std::vector<uint32_t> slots_;  // scratch of MergeRepeatedNames
  std::string key_buf_;
  std::string text_buf_;
};

}  // namespace

ReadResult Read(std::string_view text, const ReadLimits& limits) { return Reader(text, limits).Run(); }

}  // namespace jsonv::detail
