/*
 * Reads the pages of a list, emits one page, or emits the outcome of an export. FetchListPages
 * passes the records on to the caller's keeper and gives back only the list's count, so a caller
 * that needs the rows has to collect them through the keeper. EmitListPage takes a filled ListPage
 * by value and moves its rows, payload and table into the output.
 */
#include "cmd/paged_list.h"

namespace cmd {

tl::expected<int64_t, codes::Error> FetchListPages(bool all, int failed_code, project::WalkBudget& budget,
                                                   const FirstListPage& first, const LaterListPages& later,
                                                   const project::PageKeeper& keeper) {
  auto page = first();
  if (!page) return tl::unexpected(Fail(failed_code, page.error().Text()));
  const int64_t total = page->total;
  // Worked out before the chain below moves the records out of the page, after which their size no
  // longer counts. With 20 records of 45 the walk goes on; with 45 of 45 it stops here.
  const bool walk = all && static_cast<int64_t>(page->records.size()) < total;
  // The first page starts the walk: it counts toward its bounds.
  auto kept = budget.Ask()
                  .and_then([&] { return budget.Keep(page->records.size()); })
                  .and_then([&] { return keeper.keep(std::move(page->records)); })
                  .map_error([](std::string e) { return codes::Error::Plain(std::move(e)); })
                  .and_then([&]() -> tl::expected<void, codes::Error> {
                    // The steps before this one fail with a plain string and `later` with a
                    // codes::Error, so the error has to be converted before this step is chained.
                    // A failure in an earlier step skips this one.
                    if (!walk) return {};
                    return later(total, budget, keeper);
                  });
  if (!kept) return tl::unexpected(Fail(failed_code, kept.error().Text()));
  return total;
}

RunResult EmitListPage(const Run& run, ListPage list) {
  // The NDJSON record mode writes the record lines and nothing of the
  // payload, the other formats the payload and no record lines: the rows go
  // to the one the format writes, never copied.
  const bool ndjson = run.ctx.format == output::Format::Ndjson;
  std::vector<output::Option> opts = {output::WithExitCode(0),
                                      output::WithPagination(list.page, list.page_size, list.total),
                                      output::WithTable(std::move(list.table))};
  if (list.stream) {
    // The rows stand in for an empty list of the payload as they are made.
    if (ndjson && list.sorted_lines) {
      // The old maker moves into the capture before the assignment replaces it, so the wrapper
      // calls the original and not itself.
      list.stream->element = [make = std::move(list.stream->element)](size_t i) {
        jsonv::Value line = make(i);
        if (line.is_object()) line.as_object().set_record(false);
        return line;
      };
    }
    opts.push_back(output::WithStreamedList(list.rows_key, std::move(*list.stream)));
  } else if (ndjson) {
    jsonv::Array lines = std::move(list.rows);
    // Gives the payload an empty array whatever state the move left the rows in.
    list.rows = jsonv::Array();
    if (list.sorted_lines) {
      for (jsonv::Value& line : lines) {
        if (line.is_object()) line.as_object().set_record(false);
      }
    }
    opts.push_back(output::WithRecords(jsonv::Value(std::move(lines))));
  }
  jsonv::Object& payload = list.payload;
  payload.set(list.rows_key, std::move(list.rows));
  payload.set("total", static_cast<long long>(list.total));
  payload.set("page", static_cast<long long>(list.page));
  payload.set("page_size", static_cast<long long>(list.page_size));
  // Counts the whole list, not the page: 20 rows shown of 45 give 45, 45 and 0.
  if (list.summary) opts.push_back(output::WithSummary(list.total, list.total, 0));
  return Emit(run, jsonv::Value(std::move(payload)), std::move(opts));
}

RunResult EmitListExport(const Run& run, const tl::expected<void, std::string>& written, int failed_code,
                         const std::string& path, size_t rows, int64_t total) {
  if (!written) return tl::unexpected(Fail(failed_code, "写入文件失败: " + written.error()));
  const std::string message = "已导出 " + std::to_string(rows) + " 条记录到 " + path;
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("file", path);
  payload.set("total", static_cast<long long>(total));
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithMessage(message), output::WithTable(output::LineTable(message))});
}

}  // namespace cmd
