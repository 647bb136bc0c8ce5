#pragma once
// The fast path of Parse (json.h); see reader.cpp.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/json.h"
#include "jsonv/value.h"
#include "platform/keyed_hash.h"

namespace jsonv::detail {

struct ReadLimits {
  bool objects_as_records = false;
  int max_depth = 0;
  size_t max_values = 0;
  ListSink* sink = nullptr;  // see json.h
  size_t max_element_values = 0;  // see json.h
  bool refuse_beyond_double = false;  // see json.h
};

enum class ReadStatus {
  Ok,
  NotTaken,       // left to the library reader
  TooManyValues,  // more values than the limit: refused outright
  TooManyInElement,  // more values in an element of the sink's list than its limit: refused outright
};

struct ReadResult {
  ReadStatus status = ReadStatus::NotTaken;
  Value value;
};

ReadResult Read(std::string_view text, const ReadLimits& limits);

// The library reader alone, which takes what Read leaves (parse.cpp).
tl::expected<Value, std::string> LibraryRead(std::string_view text, const ReadLimits& limits);

// What the library reader finds wrong with a text, in its words, building
// nothing and reading every long token shortened (see Mender); none when it
// reads the text whole. Its places are those of the text.
std::optional<std::string> DescribeFault(std::string_view text, const ReadLimits& limits);

// The members from `start` on, as read, made into the members of one object:
// each name stays at the place where it first stood, with the value of its
// last member; the later members of that name go. Whether any name stood
// twice. Linear in the number of members; `slots` is scratch room that the
// caller keeps between calls (repeated_names.cpp).
bool MergeRepeatedNames(std::vector<ObjectMember>& members, size_t start, std::vector<uint32_t>& slots);

// The hash by which MergeRepeatedNames finds names among many members: keyed
// at random per process, so that names chosen to share the slots of its table
// of positions (which an unkeyed hash lets anyone find offline) cannot pile
// up into one long run and make the merge quadratic.
inline size_t NameHash(std::string_view name) { return static_cast<size_t>(platform::KeyedHash(name)); }

// Containers of more elements than this are left with room to grow by both
// readers rather than copied to their exact size, which would need a second
// buffer of their size beside the first: for one of millions of elements
// the copy alone takes hundreds of megabytes.
inline constexpr size_t kLargeContainer = size_t{1} << 14;

// A number of the text beyond the largest double: its place among the
// numbers of the text (the first is 0) and where it stands in the text.
struct BeyondNumber {
  size_t index;
  size_t offset;
  size_t length;
};

// The text for the library reader, which refuses what Read reads in its own
// way, handed out in pieces with that mended: every ill-formed UTF-8 byte
// inside a string replaced by U+FFFD and every lone surrogate escape by
// \ufffd, as Read reads them, and every number beyond the largest double by
// a zero of the same length (0e000...), whose infinity LibraryRead puts back
// (mend.cpp). No copy of the text is made. Shortened, for a reading that
// builds nothing and only words what is wrong with the text, it also leaves
// out the middle of every long string, run of digits and run of blanks (an
// error text shows no more than their start) and shortens such zeros
// likewise, so that no
// long token costs the library reader memory. The replacements and the
// shortening move what follows them: Origin maps the places the library
// reader names back to the text.
class Mender {
 public:
  // `beyond`: whether numbers beyond the largest double are mended (when
  // not, the library reader refuses them).
  explicit Mender(std::string_view text, bool shorten = false, bool beyond = true);
  // The next piece of the mended text (possibly empty); false after the last.
  bool Next(std::string_view& piece);
  // The numbers replaced so far, in the order of the text.
  const std::vector<BeyondNumber>& beyond() const { return beyond_; }
  // How far into the text a reader is that has taken `read` bytes of the
  // mended text, the last of them from one of the last two pieces handed
  // out; npos when it is further back.
  size_t Origin(size_t read) const;

 private:
  struct Piece {
    std::string_view bytes;
    size_t origin = 0;    // where in the text what it stands for begins
    size_t consumed = 0;  // and how many bytes of the text that is
  };
  struct Handed {
    size_t start = 0;  // bytes of the mended text handed out before it
    Piece piece;
  };
  bool Walk(Piece& piece);

  std::string_view text_;
  const char* p_;            // how far the text is walked
  const char* run_;          // the start of the text not yet handed out
  const bool shorten_;
  const bool mend_beyond_;
  Piece due_;                // a replacement to hand out next
  size_t zeros_ = 0;         // the digits of a zero to hand out after it
  size_t zeros_origin_ = 0;  // and where they stand in the text
  bool in_string_ = false;
  const char* string_start_ = nullptr;  // the content of a string not yet looked at for its length
  const char* number_end_ = nullptr;    // the end of a long number being walked
  size_t numbers_ = 0;       // the numbers passed so far
  std::vector<BeyondNumber> beyond_;
  size_t handed_ = 0;
  Handed last_, before_;
};

// The bytes of a Mender's text one by one, as the library reader takes its
// input; the default one is the end.
class MendedBytes {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  MendedBytes() = default;
  explicit MendedBytes(Mender& m) : m_(&m) { Load(); }
  const char& operator*() const { return *p_; }
  MendedBytes& operator++() {
    if (++p_ == end_) Load();
    return *this;
  }
  MendedBytes operator++(int) {
    MendedBytes before = *this;
    ++*this;
    return before;
  }
  bool operator==(const MendedBytes& o) const { return p_ == o.p_; }

 private:
  void Load() {
    std::string_view piece;
    while (m_->Next(piece)) {
      if (!piece.empty()) {
        p_ = piece.data();
        end_ = p_ + piece.size();
        return;
      }
    }
    p_ = end_ = nullptr;
  }

  Mender* m_ = nullptr;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace jsonv::detail
