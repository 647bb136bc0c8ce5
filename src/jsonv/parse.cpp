#include <algorithm>

#include <nlohmann/json.hpp>

#include "jsonv/json.h"
#include "jsonv/number.h"
#include "jsonv/reader.h"

namespace jsonv {

namespace {

std::string TooManyValues(size_t most) {
  return "too many values: more than " + std::to_string(most) + " in one JSON text";
}

// The library reader, for what our own (reader.cpp) does not take.
// Builds Values straight from the SAX events, so decoded numbers keep their
// literal text and deep input never recurses on the C++ stack; or, when it
// only words what is wrong with a text, counts them and builds nothing.
class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  // `text`: the text as it came; `beyond`: its numbers that the Mender
  // replaces, as far as it has walked (reader.h).
  Builder(const detail::ReadLimits& limits, std::string_view text, const std::vector<detail::BeyondNumber>& beyond,
          bool build)
      : records_(limits.objects_as_records),
        max_depth_(limits.max_depth),
        max_values_(limits.max_values),
        build_(build),
        text_(text),
        beyond_(beyond) {}

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(Value(b)); }
  bool number_integer(number_integer_t v) override {
    if (const detail::BeyondNumber* b = NextBeyond()) return add(Infinity(*b));
    return add(Value::Number(static_cast<double>(v), std::to_string(v)));
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (const detail::BeyondNumber* b = NextBeyond()) return add(Infinity(*b));
    return add(Value::Number(static_cast<double>(v), std::to_string(v)));
  }
  bool number_float(number_float_t v, const string_t& s) override {
    if (const detail::BeyondNumber* b = NextBeyond()) return add(Infinity(*b));
    return add(Value::Number(v, s));
  }
  bool string(string_t& s) override { return add(Value(std::move(s))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (!push()) return false;
    stack_.push_back(Frame{build_ ? Value(Object(records_)) : Value(), {}});
    return true;
  }
  bool key(string_t& k) override {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() override {
    if (build_) {
      std::vector<ObjectMember>& members = stack_.back().v.as_object().members();
      detail::MergeRepeatedNames(members, 0, slots_);
      Fit(members);
    }
    return pop();
  }
  bool start_array(std::size_t) override {
    if (!push()) return false;
    stack_.push_back(Frame{build_ ? Value(Array{}) : Value(), {}});
    return true;
  }
  bool end_array() override {
    if (build_) Fit(stack_.back().v.as_array());
    return pop();
  }

  bool parse_error(std::size_t read, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = ex.what();
    read_ = read;
    return false;
  }

  Value take() { return std::move(root_); }
  const std::string& error() const { return error_; }
  // How much of its text the library reader had read when it found it faulty.
  size_t read() const { return read_; }

 private:
  struct Frame {
    Value v;
    std::string key;
  };

  // The number beyond the largest double that the number just read stands
  // for, if it does.
  const detail::BeyondNumber* NextBeyond() {
    const size_t number = numbers_++;
    if (next_beyond_ == beyond_.size() || beyond_[next_beyond_].index != number) return nullptr;
    return &beyond_[next_beyond_++];
  }

  // Its infinity, with its text as written.
  Value Infinity(const detail::BeyondNumber& b) const {
    std::string literal(text_.substr(b.offset, b.length));
    const double infinity = detail::Overflowed(literal).value_or(0);
    return Value::Number(infinity, std::move(literal));
  }

  // A container grown element by element, at its exact size unless it is
  // large (reader.h).
  template <typename T>
  static void Fit(std::vector<T>& v) {
    if (v.size() <= detail::kLargeContainer) v.shrink_to_fit();
  }

  bool push() {
    if (static_cast<int>(stack_.size()) >= max_depth_) {
      error_ = "exceeded max depth";
      return false;
    }
    return true;
  }

  bool pop() {
    Value v = std::move(stack_.back().v);
    stack_.pop_back();
    return add(std::move(v));
  }

  bool add(Value v) {
    if (++count_ > max_values_) {
      error_ = TooManyValues(max_values_);
      return false;
    }
    if (!build_) return true;
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& top = stack_.back();
    if (top.v.is_array()) {
      top.v.as_array().push_back(std::move(v));
    } else {
      // A repeated name is merged when the object ends.
      top.v.as_object().members().emplace_back(std::move(top.key), std::move(v));
    }
    return true;
  }

  bool records_;
  int max_depth_;
  size_t max_values_;
  bool build_;
  size_t count_ = 0;
  size_t read_ = 0;
  std::vector<Frame> stack_;
  Value root_;
  std::string error_;
  std::vector<uint32_t> slots_;  // scratch of MergeRepeatedNames
  std::string_view text_;
  const std::vector<detail::BeyondNumber>& beyond_;
  size_t next_beyond_ = 0;
  size_t numbers_ = 0;  // the numbers read so far
};

// The library reader's parse errors name their place as "at line L,
// column C" in the text it read: the place made the one in `text`.
std::string WithPlaceInText(std::string message, size_t read, const detail::Mender& mender, std::string_view text) {
  const size_t at = mender.Origin(read);
  constexpr std::string_view kLine = " at line ", kColumn = ", column ";
  const size_t line = message.find(kLine);
  const size_t column = line == std::string::npos ? line : message.find(kColumn, line);
  if (at == std::string_view::npos || column == std::string::npos) return message;
  const size_t digits = column + kColumn.size();
  size_t stop = digits;
  while (stop < message.size() && message[stop] >= '0' && message[stop] <= '9') ++stop;
  const std::string_view before = text.substr(0, at);
  const size_t newline = before.rfind('\n');
  const size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto lines = static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  return message.replace(line + kLine.size(), stop - line - kLine.size(),
                         std::to_string(lines + 1) + std::string(kColumn) + std::to_string(at - line_start));
}

// The library reader over `text`, building what `b` builds.
tl::expected<void, std::string> RunLibraryReader(std::string_view text, detail::Mender& mender, Builder& b) {
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(detail::MendedBytes(mender), detail::MendedBytes(), &b,
                                   nlohmann::json::input_format_t::json, true);
  } catch (const std::exception& e) {
    return tl::make_unexpected(std::string(e.what()));
  }
  if (ok) return {};
  if (b.error().empty()) return tl::make_unexpected(std::string("invalid JSON"));
  return tl::make_unexpected(WithPlaceInText(b.error(), b.read(), mender, text));
}

}  // namespace

namespace detail {

tl::expected<Value, std::string> LibraryRead(std::string_view text, const ReadLimits& limits) {
  Mender mender(text, false, !limits.refuse_beyond_double);
  Builder b(limits, text, mender.beyond(), true);
  auto ok = RunLibraryReader(text, mender, b);
  if (!ok) return tl::make_unexpected(std::move(ok.error()));
  return b.take();
}

std::optional<std::string> DescribeFault(std::string_view text, const ReadLimits& limits) {
  Mender mender(text, true, !limits.refuse_beyond_double);
  Builder b(limits, text, mender.beyond(), false);
  auto ok = RunLibraryReader(text, mender, b);
  if (ok) return std::nullopt;
  return std::move(ok.error());
}

}  // namespace detail

tl::expected<Value, std::string> Parse(std::string_view text, ParseOptions opts) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return tl::make_unexpected(std::string("invalid character 'ï' looking for beginning of value"));
  }
  // The underlying lexer takes a NUL byte for the end of input, which would
  // accept "1\0anything" as 1. JSON never has a raw NUL, so refuse it here.
  if (text.find('\0') != std::string_view::npos) {
    return tl::make_unexpected(std::string("invalid character '\\x00' in JSON text"));
  }
  detail::ReadLimits limits{.objects_as_records = opts.objects_as_records,
                            .max_depth = kMaxDepth,
                            .max_values = opts.max_values,
                            .sink = opts.sink,
                            .max_element_values = opts.max_element_values,
                            .refuse_beyond_double = opts.refuse_beyond_double};
  if (opts.sink != nullptr) {
    opts.sink->lists = 0;
    opts.sink->give_up = false;
    if (opts.sink->restart) opts.sink->restart();
  }
  auto fast = detail::Read(text, limits);
  if (fast.status == detail::ReadStatus::TooManyValues) return tl::make_unexpected(TooManyValues(opts.max_values));
  if (fast.status == detail::ReadStatus::TooManyInElement) {
    return tl::make_unexpected("too many values: more than " + std::to_string(opts.max_element_values) +
                               " in one record");
  }
  if (fast.status == detail::ReadStatus::Ok && (opts.sink == nullptr || (opts.sink->lists <= 1 && !opts.sink->give_up))) {
    return std::move(fast.value);
  }
  // Either the library reader decides, or the list stood twice in the text:
  // the whole text is read again into one value, the list's elements in it.
  if (opts.sink != nullptr) {
    opts.sink->lists = 0;
    if (opts.sink->restart) opts.sink->restart();
    limits.sink = nullptr;
    if (fast.status == detail::ReadStatus::Ok) {
      fast = detail::Read(text, limits);
      if (fast.status == detail::ReadStatus::Ok) return std::move(fast.value);
    }
  }
  // The library reader words what is wrong with the text, building nothing;
  // it builds the value only of a text that holds nothing wrong.
  if (auto fault = detail::DescribeFault(text, limits)) return tl::make_unexpected(std::move(*fault));
  return detail::LibraryRead(text, limits);
}

}  // namespace jsonv
