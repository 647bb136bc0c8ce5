// A member name that stands twice in an object read from text: the last value
// wins, at the place of the first. Both readers gather an object's members as
// they come and merge them here once the object ends, in time linear in their
// number (a member-by-member search for each name would take hours on an
// object of a million members).
#include <utility>

#include "jsonv/reader.h"

namespace jsonv::detail {
namespace {

// Up to this many members, names are compared pairwise; beyond, a table of
// positions by hash of the name (NameHash), at most half full, finds them.
constexpr size_t kPairwise = 16;

}  // namespace

bool MergeRepeatedNames(std::vector<ObjectMember>& members, size_t start, std::vector<uint32_t>& slots) {
  ObjectMember* const m = members.data() + start;
  const size_t n = members.size() - start;
  if (n < 2) return false;
  const bool hashed = n > kPairwise;
  size_t mask = 0;
  if (hashed) {
    size_t size = 64;
    while (size < n * 2) size *= 2;
    slots.assign(size, 0);
    mask = size - 1;
  }
  // The place among the members kept so far, m[0, kept), of the one named
  // `key`; `kept` when there is none, then noted as the place of that name.
  // (A position fits in 32 bits: no memory holds 2^32 members.)
  auto place = [&](std::string_view key, size_t kept) -> size_t {
    if (!hashed) {
      for (size_t i = 0; i < kept; ++i) {
        if (m[i].first == key) return i;
      }
      return kept;
    }
    size_t h = NameHash(key) & mask;
    for (; slots[h] != 0; h = (h + 1) & mask) {
      if (m[slots[h] - 1].first == key) return slots[h] - 1;
    }
    slots[h] = static_cast<uint32_t>(kept + 1);
    return kept;
  };
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t at = place(m[i].first, kept);
    if (at < kept) {
      m[at].second = std::move(m[i].second);
      continue;
    }
    if (kept != i) m[kept] = std::move(m[i]);
    ++kept;
  }
  if (kept == n) return false;
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(start + kept), members.end());
  return true;
}

}  // namespace jsonv::detail
