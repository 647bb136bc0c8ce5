#pragma once
// The JSON value every part of vorn passes around: payloads built by commands,
// details of errors, decoded server answers and --json input.
//
// Objects come in two flavours because the printed text depends on it: a
// record keeps its fields in the order they were added (the declared order),
// a map is always written with its keys in ascending byte order. Numbers keep
// apart integers made by the program and floating numbers; a number decoded
// from JSON text is a floating number (as every decoded number is read by the
// platform's conventions) that also remembers its literal text.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace jsonv {

class Value;
using Array = std::vector<Value>;
struct ObjectMember;

class Object {
 public:
  using Member = ObjectMember;

  Object();
  explicit Object(bool record);
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;
  ~Object();

  static Object Record();
  static Object Map();

  bool is_record() const { return record_; }
  void set_record(bool record) { record_ = record; }

  // Sets a member, replacing the value of an existing one in place.
  Object& set(std::string key, Value v);
  // For members appended to members() one after another: each name that
  // stands more than once keeps the place where it first stood with the
  // value of its last member, as set() for each would leave them, in time
  // linear in their number (set() searches the members every time).
  void merge_repeated();
  // Sets a member only when the value is not empty (false, 0, "", null, an
  // empty list or object): the rule for fields that are left out when empty.
  Object& set_omitempty(std::string key, Value v);
  bool erase(std::string_view key);

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Member name compared without regard to ASCII case (server answers).
  const Value* find_ci(std::string_view key) const;
  Value* find_ci(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find_ci(key)); }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }
  // The members in the order they are written: as added for a record,
  // ascending byte order of the keys for a map.
  std::vector<const Member*> ordered() const;

  size_t size() const;
  bool empty() const;

  bool operator==(const Object& o) const;

 private:
  std::vector<Member> members_;
  bool record_ = false;
};

enum class Kind { Null, Bool, Int, Double, String, Array, Object };

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<int64_t>(i)) {}
  Value(long i) : v_(static_cast<int64_t>(i)) {}
  Value(long long i) : v_(static_cast<int64_t>(i)) {}
  Value(unsigned i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(Float{d, {}}) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  // A floating number with the literal text it was decoded from.
  static Value Number(double d, std::string literal) {
    Value v;
    v.v_ = Float{d, std::move(literal)};
    return v;
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_int() const { return kind() == Kind::Int; }
  bool is_double() const { return kind() == Kind::Double; }
  bool is_number() const { return is_int() || is_double(); }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  bool as_bool() const { return std::get<bool>(v_); }
  int64_t as_int() const { return std::get<int64_t>(v_); }
  double as_double() const { return std::get<Float>(v_).d; }
  // Either kind of number as a double.
  double number() const { return is_int() ? static_cast<double>(as_int()) : as_double(); }
  // The literal text of a decoded number; empty for numbers made in code.
  const std::string& literal() const { return std::get<Float>(v_).literal; }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // Member access on objects; nullptr when this is not an object or the key
  // is missing.
  const Value* get(std::string_view key) const;
  const Value* get_ci(std::string_view key) const;

  // The "empty value" of the left-out-when-empty rule.
  bool is_empty() const;

  bool operator==(const Value& o) const;

 private:
  struct Float {
    double d = 0;
    std::string literal;
    bool operator==(const Float& o) const { return d == o.d; }
  };
  std::variant<std::monostate, bool, int64_t, Float, std::string, Array, Object> v_;
};

// The JSON type of a value as a word for error texts: null, bool, number,
// string, array or object.
const char* KindName(const Value& v);

// A floating number that is whole and within the signed 64-bit range
// (-2^63 to 2^63-1); none otherwise.
std::optional<int64_t> WholeInt64(double d);

// A number as a 64-bit floating value: none for a value of another kind and
// for a number beyond the largest double, which a decoded text holds as an
// infinity (keeping its literal). No floating field takes such a number:
// each refuses it as it refuses a value of another JSON type.
std::optional<double> Float64(const Value& v);

// The value of a member typed as a 64-bit integer: an integer made in code,
// or a decoded number written as a whole number (no fraction, no exponent)
// within the signed 64-bit range, read exactly from its text rather than
// through a floating number; none otherwise.
std::optional<int64_t> ExactInt64(const Value& v);

// One member of an object: its name and value.
struct ObjectMember {
  ObjectMember(std::string k, Value v) : first(std::move(k)), second(std::move(v)) {}
  std::string first;
  Value second;
};

inline Object::Object() = default;
inline Object::Object(bool record) : record_(record) {}
inline Object::Object(const Object&) = default;
inline Object::Object(Object&&) noexcept = default;
inline Object& Object::operator=(const Object&) = default;
inline Object& Object::operator=(Object&&) noexcept = default;
inline Object::~Object() = default;
inline Object Object::Record() { return Object(true); }
inline Object Object::Map() { return Object(false); }
inline size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }

}  // namespace jsonv
