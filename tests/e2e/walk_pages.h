#pragma once
// The lists that walks over every page read (workflow ls -a, image ls -a and
// the project walk) and their pages, for the tests of the walks.
#include <cstddef>
#include <string>

namespace walktest {

inline constexpr const char* kWorkflows = "/workflow/api/v1/workflows/";
inline constexpr const char* kPublicSearch = "/api/publib/vornRes/search";
inline constexpr const char* kImages = "/mirabook/api/vorn/image/list";
inline constexpr const char* kProjects = "/api/project/vornProject/userPageProjects";

// `n` copies of `record`, comma-separated.
inline std::string Repeat(const std::string& record, size_t n) {
  std::string s;
  s.reserve((record.size() + 1) * n);
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ',';
    s += record;
  }
  return s;
}

// A page of each list holding `records` (JSON text, comma-separated), of a
// list of `total`; the public search's page is also the project list's.
inline std::string WorkflowPage(size_t total, const std::string& records) {
  return R"({"count":)" + std::to_string(total) + R"(,"workflow_list":[)" + records + "]}";
}
inline std::string SearchPage(size_t total, const std::string& records) {
  return R"({"code":0,"data":{"total":)" + std::to_string(total) + R"(,"records":[)" + records + "]}}";
}
inline std::string ImagePage(size_t total, const std::string& records) {
  return R"({"code":0,"data":{"total":)" + std::to_string(total) + R"(,"record":[)" + records + "]}}";
}

}  // namespace walktest
