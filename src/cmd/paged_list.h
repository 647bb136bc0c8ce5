#pragma once
// What the paged list commands (image, workflow and project ls) share: the
// walk over a list's pages for --all, the printed page with its page line and
// record lines, and the end of an export to a file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "cmd/command.h"
#include "project/page_walk.h"
#include "project/record_page.h"

namespace cmd {

using FirstListPage = std::function<tl::expected<project::RecordPage, codes::Error>()>;
// The pages after the first of a list that counts `total` records, each
// record handed to `keeper` as it is read, within `budget`, which has
// counted the first page.
using LaterListPages = std::function<tl::expected<void, codes::Error>(int64_t total, project::WalkBudget& budget,
                                                                      const project::PageKeeper& keeper)>;

// The first page and, when `all` asks for every page and the first did not
// hold the whole list, the pages after it: the records handed to `keeper`
// in order (the first page's all at once), counted toward `budget`. The
// count of the list, as the first page gives it. A failed request, or a walk past its bounds, is
// `failed_code` with the failure's text.
tl::expected<int64_t, codes::Error> FetchListPages(bool all, int failed_code, project::WalkBudget& budget,
                                                   const FirstListPage& first, const LaterListPages& later,
                                                   const project::PageKeeper& keeper);

// One page of a list as the command shows it.
struct ListPage {
  ListPage(int64_t total, int64_t page, int64_t page_size, output::TableFunc table)
      : total(total), page(page), page_size(page_size), table(std::move(table)) {}

  jsonv::Array rows;  // record objects, one a row
  // Instead of `rows`, for a long listing: the rows made one at a time while
  // they are written.
  std::optional<output::ValueStream> stream;
  int64_t total;
  int64_t page;
  int64_t page_size;
  output::TableFunc table;
  // The payload's member holding the rows; `payload` may bring members of
  // its own.
  std::string rows_key = "records";
  jsonv::Object payload = jsonv::Object::Map();
  // Each NDJSON record line with its keys in ascending order (else in the
  // row's own order).
  bool sorted_lines = true;
  // The NDJSON end line counts every record of the list as a success.
  bool summary = false;
};

// Emits {rows_key: rows, "total", "page", "page_size"} with the page line's
// numbers, the table, and the rows as the NDJSON record lines.
RunResult EmitListPage(const Run& run, ListPage list);

// A failed write becomes `failed_code` with "写入文件失败: <reason>";
// otherwise emits {"file": path, "total": total} with the message
// "已导出 <rows> 条记录到 <path>", which the table format prints alone.
RunResult EmitListExport(const Run& run, const tl::expected<void, std::string>& written, int failed_code,
                         const std::string& path, size_t rows, int64_t total);

}  // namespace cmd
