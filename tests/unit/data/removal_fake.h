#pragma once
// The removal endpoint on the fake platform. The real endpoint deletes every
// time a body lacks interfaceType "count", so the fake keeps the two apart by
// body: count requests get the count answer, any body without interfaceType
// is logged and answered as a deletion. Tests that only count assert that
// Deletions() stays 0.
#include <string>

#include "data/remove_body.h"
#include "support/fake_platform.h"

namespace datatest {

inline constexpr const char* kCountMarker = R"("interfaceType":"count")";

inline void ServeRemoval(fake::FakePlatform& fp, fake::Answer count_answer,
                         fake::Answer delete_answer = fake::Answer::Json(R"({"code":0,"msg":"ok"})")) {
  fake::Rule del;
  del.method = "POST";
  del.path = data::kRemoveDirectoryPath;
  del.body_lacks = R"("interfaceType")";
  del.answers.push_back(std::move(delete_answer));
  fp.AddRule(std::move(del));
  fake::Rule count;
  count.method = "POST";
  count.path = data::kRemoveDirectoryPath;
  count.body_has = kCountMarker;
  count.answers.push_back(std::move(count_answer));
  fp.AddRule(std::move(count));
}

inline size_t RemovalRequests(const fake::FakePlatform& fp, bool deletions) {
  size_t n = 0;
  for (const auto& r : fp.Requests()) {
    if (r.method != "POST" || r.path != data::kRemoveDirectoryPath) continue;
    bool counts = r.body.find(kCountMarker) != std::string::npos;
    if (counts != deletions) ++n;
  }
  return n;
}
inline size_t Deletions(const fake::FakePlatform& fp) { return RemovalRequests(fp, true); }
inline size_t Counts(const fake::FakePlatform& fp) { return RemovalRequests(fp, false); }

}  // namespace datatest
