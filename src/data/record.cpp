/*
 * Decodes the members of file records into MetaQueryRecord and writes records back as JSON. The
 * field list is expanded into tables that share one index per field: its key and type, its member
 * pointer, and the decoder's marks. For a record, Begin resets the state, Member or Text takes the
 * members in the order they come, and Finish fills in the name and hands the record out; Whole
 * covers the first two steps for a parsed value. Locate turns a member name into a field index,
 * and DecodeField checks and stores the value.
 */
#include "data/record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "codes/try.h"
#include "jsonv/json.h"
#include "jsonv/members.h"
#include "text/text_util.h"

namespace data {
namespace {

// The letters of the field list; in record.h they select std::string, FlexInt and FlexString.
enum class FieldType { S, I, F };

struct FieldInfo {
  std::string_view key;
  FieldType type;
  bool always;
};

// The last column is turned into a string and its first letter tested: a word starting with A
// makes ToJSON write the field even when empty.
#define VORN_RECORD_INFO(member, key, type, written) FieldInfo{key, FieldType::type, #written[0] == 'A'},
constexpr std::array kFields = {VORN_META_RECORD_FIELDS(VORN_RECORD_INFO)};
#undef VORN_RECORD_INFO
// kPtrs below repeats this count, so both change with the field list. The decoder stores index + 1
// in an unsigned char, which limits the list to 255 fields.
static_assert(kFields.size() == 78);

// Pointers to the members, by field index, for decoding.
using StrPtr = std::string MetaQueryRecord::*;
using IntPtr = FlexInt MetaQueryRecord::*;
using FlexStrPtr = FlexString MetaQueryRecord::*;
// Exactly one pointer is set per field, by the MakePtr overload that fits the member's type; the
// one that is set decides how the field is decoded and written.
struct MemberPtr {
  StrPtr s = nullptr;
  IntPtr i = nullptr;
  FlexStrPtr f = nullptr;
};
constexpr MemberPtr MakePtr(StrPtr p) { return {p, nullptr, nullptr}; }
constexpr MemberPtr MakePtr(IntPtr p) { return {nullptr, p, nullptr}; }
constexpr MemberPtr MakePtr(FlexStrPtr p) { return {nullptr, nullptr, p}; }

#define VORN_RECORD_PTR(member, key, type, written) MakePtr(&MetaQueryRecord::member),
constexpr std::array<MemberPtr, 78> kPtrs = {VORN_META_RECORD_FIELDS(VORN_RECORD_PTR)};
#undef VORN_RECORD_PTR
const std::array<MemberPtr, 78>& MemberPtrs() { return kPtrs; }

// The exact keys can be views, as they point at the literals of kFields. The folded ones are fresh
// lower-case copies and must be owned.
struct KeyIndex {
  std::unordered_map<std::string_view, size_t> exact;
  std::unordered_map<std::string, size_t> folded;
};

const KeyIndex& Index() {
  static const KeyIndex idx = [] {
    KeyIndex k;
    for (size_t i = 0; i < kFields.size(); ++i) {
      k.exact.emplace(kFields[i].key, i);
      // emplace keeps an existing entry, so of two keys differing only in case the earlier one in
      // the list would win.
      k.folded.emplace(text::LowerASCII(kFields[i].key), i);
    }
    return k;
  }();
  return idx;
}

// `owned` is either null or points at the same value as `v`, which may then be moved from.
tl::expected<void, std::string> DecodeField(size_t i, const jsonv::Value& v, jsonv::Value* owned, bool keep,
                                            MetaQueryRecord& r) {
  const MemberPtr& p = MemberPtrs()[i];
  if (p.i) {
    auto ok = FromJSON(v, r.*p.i);
    if (!ok) return tl::unexpected("field " + std::string(kFields[i].key) + ": " + ok.error());
    return {};
  }
  if (p.f) return FromJSON(v, r.*p.f);
  // Null leaves the text as it is: empty after Begin, or what an earlier member of the same record
  // stored.
  if (v.is_null()) return {};
  if (!v.is_string()) {
    return tl::unexpected(jsonv::Mismatch(v, kFields[i].key, "string"));
  }
  // Comes after the type check, so a wrong type fails the record even for a text that is not kept.
  if (!keep) return {};
  if (owned != nullptr) {
    r.*p.s = std::move(owned->as_string());
  } else {
    r.*p.s = v.as_string();
  }
  return {};
}

// The field a member name stands for: exact, else without regard to case.
std::optional<size_t> FieldOf(std::string_view key) {
  const KeyIndex& idx = Index();
  if (auto it = idx.exact.find(key); it != idx.exact.end()) return it->second;
  if (auto f = idx.folded.find(text::LowerASCII(key)); f != idx.folded.end()) return f->second;
  return std::nullopt;
}

// Whether two texts are equal, for member names: compared a word at a time
// inline (a call of memcmp costs more than the compare for names this short).
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (b.size() != n) return false;
  auto word = [](std::string_view s, size_t at) {
    // memcpy reads the bytes at any alignment, which a cast to an integer pointer would not allow.
    uint64_t w = 0;
    std::memcpy(&w, s.data() + at, 8);
    return w;
  };
  auto half = [](std::string_view s, size_t at) {
    uint32_t w = 0;
    std::memcpy(&w, s.data() + at, 4);
    return w;
  };
  // For 11 characters the loop compares bytes 0 to 7 and the last word bytes 3 to 10. For exactly
  // 8 the loop does not run and the last word is the whole text.
  if (n >= 8) {
    // Whole words, the last one ending at the end (it may overlap).
    for (size_t at = 0; at + 8 < n; at += 8) {
      if (word(a, at) != word(b, at)) return false;
    }
    return word(a, n - 8) == word(b, n - 8);
  }
  // For 6 characters the halves cover bytes 0 to 3 and 2 to 5.
  if (n >= 4) return half(a, 0) == half(b, 0) && half(a, n - 4) == half(b, n - 4);
  for (size_t at = 0; at < n; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

void Clear(std::string& s) { s.clear(); }
void Clear(FlexInt& i) { i = FlexInt(); }
void Clear(FlexString& s) { s.value.clear(); }

}  // namespace

std::string LastPathElement(std::string_view p) {
  while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
  if (p.empty()) return "\\";
  // Either separator counts: "a/b\c/" gives "c", and a text without separators is returned whole.
  size_t i = p.find_last_of("/\\");
  return std::string(i == std::string_view::npos ? p : p.substr(i + 1));
}

// Marks start at 0, which no record has as its number, and all fields are kept until Keep says
// otherwise.
RecordDecoder::RecordDecoder(bool refuse_repeats)
    : seen_(kFields.size(), 0), keep_(kFields.size(), 1), refuse_repeats_(refuse_repeats) {}

void RecordDecoder::Keep(const std::vector<StrPtr>& fields) {
  std::vector<StrPtr> all = fields;
  for (StrPtr f : fields) {
    // Finish fills an empty name from these three; if they were not kept, it would find them empty
    // too.
    if (f == &MetaQueryRecord::Name) {
      all.insert(all.end(), {&MetaQueryRecord::MenuName, &MetaQueryRecord::SearchName, &MetaQueryRecord::MenuPath});
    }
  }
  const auto& ptrs = MemberPtrs();
  for (size_t i = 0; i < kFields.size(); ++i) {
    // Numbers and flexible texts are always decoded.
    bool keep = fields.empty() || ptrs[i].s == nullptr;
    for (StrPtr f : all) keep = keep || ptrs[i].s == f;
    keep_[i] = keep;
  }
}

#define VORN_RECORD_CLEAR(member, key, type, written) Clear(rec_.member);
void RecordDecoder::Begin() {
  // Field by field rather than assigning a new record: the strings keep
  // their room for the next record of a long list.
  VORN_META_RECORD_FIELDS(VORN_RECORD_CLEAR)
  pos_ = 0;
  failed_ = false;
  // A field is seen in this record when its mark is this record's number.
  if (++record_ == 0) {
    // After 2^32 records the number wraps to 0. Old marks could then equal a new number and report
    // false repeats, so they are wiped and counting restarts at 1.
    std::fill(seen_.begin(), seen_.end(), 0);
    record_ = 1;
  }
}
#undef VORN_RECORD_CLEAR

[[gnu::always_inline]] inline size_t RecordDecoder::Locate(std::string_view key, Step& step) {
  // Records of one answer list their members in one order: the field at the
  // same place in the last record is tried first.
  const size_t at = pos_++;
  // The guess is the field index plus 1, so that 0 can mean nothing is known for this place.
  size_t i = at < guess_.size() ? guess_[at] : 0;
  if (i != 0 && SameText(kFields[i - 1].key, key)) {
    --i;
  } else if (i = Learn(at, key); i == kNoField) {
    step = failed_ ? Step::Failed : Step::Ok;
    return kNoField;
  }
  // Tested before failed_, so a repeat is reported even after a failure: decoded whole, the record
  // may turn out valid if the failing value was the one replaced.
  if (refuse_repeats_) {
    if (seen_[i] == record_) {
      step = Step::Repeated;
      return kNoField;
    }
    seen_[i] = record_;
  }
  if (failed_) {
    step = Step::Failed;
    return kNoField;
  }
  return i;
}

// If the third member is field 5, guess_[2] becomes 6 and the next record compares its third name
// with kFields[5] first. Unknown names are not remembered and take the full lookup each time.
size_t RecordDecoder::Learn(size_t at, std::string_view key) {
  const std::optional<size_t> f = FieldOf(key);
  if (!f) return kNoField;
  if (at >= guess_.size()) guess_.resize(at + 1, 0);
  guess_[at] = static_cast<unsigned char>(*f + 1);
  return *f;
}

RecordDecoder::Step RecordDecoder::Failed(std::string why) {
  error_ = std::move(why);
  // Until the next Begin, Locate now lets no member through to decoding, so error_ keeps the
  // record's first failure.
  failed_ = true;
  return Step::Failed;
}

RecordDecoder::Step RecordDecoder::Decode(std::string_view key, const jsonv::Value& v, jsonv::Value* owned) {
  Step step = Step::Ok;
  const size_t i = Locate(key, step);
  if (i == kNoField) return step;
  if (auto ok = DecodeField(i, v, owned, keep_[i], rec_); !ok) return Failed(std::move(ok.error()));
  return Step::Ok;
}

RecordDecoder::Step RecordDecoder::Text(std::string_view key, std::string_view text) {
  Step step = Step::Ok;
  const size_t i = Locate(key, step);
  if (i == kNoField) return step;
  // A plain text is assigned straight into the record, with no JSON value built for it.
  if (const StrPtr s = kPtrs[i].s) {
    if (keep_[i]) (rec_.*s).assign(text);
    return Step::Ok;
  }
  return TextAsValue(i, text);
}

RecordDecoder::Step RecordDecoder::TextAsValue(size_t i, std::string_view text) {
  jsonv::Value v{std::string(text)};
  if (auto ok = DecodeField(i, v, &v, true, rec_); !ok) return Failed(std::move(ok.error()));
  return Step::Ok;
}

// The sources are copied, not moved, as the record keeps them as well. With name, menuName and
// searchName empty, a menuPath of "/a/b/" gives "b"; with all four empty the name stays empty.
MetaQueryRecord&& RecordDecoder::Finish() {
  MetaQueryRecord& a = rec_;
  if (a.Name.empty()) {
    if (!a.MenuName.empty()) {
      a.Name = a.MenuName;
    } else if (!a.SearchName.empty()) {
      a.Name = a.SearchName;
    } else if (!a.MenuPath.empty()) {
      a.Name = LastPathElement(a.MenuPath);
    }
  }
  return std::move(a);
}

tl::expected<void, std::string> RecordDecoder::Whole(const jsonv::Value& v) {
  Begin();
  // Null counts as success and leaves the record as Begin cleared it.
  if (v.is_null()) return {};
  if (!v.is_object()) return tl::unexpected(jsonv::MismatchInto(v, "a file record"));
  for (const auto& m : v.as_object().members()) {
    if (Member(m.first, m.second) == Step::Failed) return tl::unexpected(error_);
  }
  return {};
}

tl::expected<void, std::string> FromJSON(const jsonv::Value& v, MetaQueryRecord& out) {
  RecordDecoder d(false);
  VORN_TRY(d.Whole(v));
  // Runs only after a full decode, which is what keeps `out` unchanged on an error.
  out = d.Finish();
  return {};
}

tl::expected<void, std::string> MetaQueryRecord::UnmarshalJSON(std::string_view raw) {
  VORN_TRY_ASSIGN(auto v, jsonv::Parse(raw));
  return FromJSON(v, *this);
}

jsonv::Value MetaQueryRecord::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  const auto& ptrs = MemberPtrs();
  // The index follows the field list, so the order of that list is the order of the written keys.
  for (size_t i = 0; i < kFields.size(); ++i) {
    const FieldInfo& f = kFields[i];
    const MemberPtr& p = ptrs[i];
    std::string key(f.key);
    if (p.i) {
      o.set(std::move(key), (this->*p.i).ToJSON());  // both FlexInt fields are always written
    } else if (p.f) {
      if (f.always || !(this->*p.f).empty()) o.set(std::move(key), (this->*p.f).ToJSON());
    } else if (f.always || !(this->*p.s).empty()) {
      o.set(std::move(key), this->*p.s);
    }
  }
  return jsonv::Value(std::move(o));
}

}  // namespace data
