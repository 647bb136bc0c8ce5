#include "project/page_walk.h"

#include "codes/try.h"

namespace project {

// Decoded values nest at most jsonv::kMaxDepth deep: the recursion stays shallow.
size_t ValueBytes(const jsonv::Value& v) {
  size_t n = sizeof(jsonv::Value);
  switch (v.kind()) {
    case jsonv::Kind::String: return n + v.as_string().size();
    case jsonv::Kind::Double: return n + v.literal().size();
    case jsonv::Kind::Array:
      for (const jsonv::Value& item : v.as_array()) n += ValueBytes(item);
      return n;
    case jsonv::Kind::Object:
      for (const jsonv::ObjectMember& m : v.as_object().members()) {
        n += sizeof(std::string) + m.first.size() + ValueBytes(m.second);
      }
      return n;
    default: return n;
  }
}

tl::expected<void, std::string> WalkBudget::Ask(int64_t pages) {
  if (pages <= 0) return {};
  if (pages > kMaxWalkPages - pages_) {
    return tl::unexpected("too many pages: more than " + std::to_string(kMaxWalkPages) + " in one listing");
  }
  pages_ += pages;
  return {};
}

tl::expected<void, std::string> WalkBudget::Keep(size_t bytes) {
  if (++records_ > kMaxWalkRecords) {
    return tl::unexpected("too many records: more than " + std::to_string(kMaxWalkRecords) + " in one listing");
  }
  bytes_ += bytes;
  if (bytes_ > kMaxWalkBytes) {
    return tl::unexpected("too large: the records of one listing take more than " +
                          std::to_string(kMaxWalkBytes >> 20) + " MiB");
  }
  return {};
}

tl::expected<void, std::string> WalkBudget::Keep(const jsonv::Array& records) {
  for (const jsonv::Value& r : records) {
    if (auto ok = Keep(ValueBytes(r)); !ok) return ok;
  }
  return {};
}

int64_t PageCount(int64_t total, int64_t page_size) {
  if (page_size <= 0) page_size = 20;
  if (total <= 0) return 0;
  return total / page_size + (total % page_size > 0 ? 1 : 0);
}

tl::expected<jsonv::Array, codes::Error> WalkPages(int64_t first, int64_t last, WalkBudget& budget,
                                                   const PageFetch& fetch) {
  if (auto ok = budget.Ask(last - first + 1); !ok) return tl::unexpected(codes::Error::Plain(ok.error()));
  jsonv::Array out;
  for (int64_t n = first; n <= last; ++n) {
    VORN_TRY_ASSIGN(auto page, fetch(n));
    if (auto ok = budget.Keep(page.records); !ok) return tl::unexpected(codes::Error::Plain(ok.error()));
    for (auto& r : page.records) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace project
