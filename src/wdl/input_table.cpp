#include "wdl/input_table.h"

#include <csv.h>

#include <algorithm>
#include <memory>

#include "platform/error_text.h"
#include "platform/local_files.h"
#include "text/text_util.h"
#include "wdl/xlsx.h"

namespace wdl {
namespace {

// Tables are read whole; a batch of entities this large is no table anyone
// typed.
constexpr size_t kMaxTableBytes = size_t{64} << 20;

struct ParserFree {
  void operator()(csv_parser* p) const {
    csv_free(p);
    delete p;
  }
};

struct Records {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> current;
  size_t cells = 0;  // kept in all, the header's included
  std::string failure;
  size_t limit = SIZE_MAX;

  // Once a record failed, or the records wanted are in, nothing more is
  // kept: a record of millions of fields costs no more than its first few.
  bool Stopped() const { return !failure.empty() || rows.size() >= limit; }

  void WrongWidth(const std::string& fields) {
    failure = "record " + std::to_string(rows.size() + 1) + ": wrong number of fields (" + fields +
              ", the first record has " + std::to_string(rows.front().size()) + ")";
  }
};

// Text is handed to the parser in pieces of this size, so that reading can
// stop soon after the last record wanted.
constexpr size_t kParsePiece = size_t{64} << 10;

// libcsv's own first step for a field's buffer.
constexpr size_t kFirstFieldStep = 128;

// libcsv's space test: nothing counts as blank, so no field is trimmed.
int NoBlank(unsigned char) { return 0; }

void OnField(void* field, size_t n, void* data) {
  auto* r = static_cast<Records*>(data);
  if (r->Stopped()) return;
  // A record wider than the first fails at its first field too many.
  if (!r->rows.empty() && r->current.size() == r->rows.front().size()) {
    return r->WrongWidth("more than " + std::to_string(r->current.size()));
  }
  if (r->cells == kMaxTableCells) {
    r->failure = "table too large: more than " + std::to_string(kMaxTableCells) + " cells";
    return;
  }
  ++r->cells;
  const std::string_view in(static_cast<const char*>(field), n);
  // A line end inside a quoted field reads as a line feed (outside quotes a
  // carriage return ends the record), the carriage returns before it
  // dropped however many: one pass, whatever the field holds.
  std::string f;
  f.reserve(n);
  for (const char c : in) {
    if (c == '\n') {
      while (!f.empty() && f.back() == '\r') f.pop_back();
    }
    f.push_back(c);
  }
  r->current.push_back(std::move(f));
}

void OnRecord(int, void* data) {
  auto* r = static_cast<Records*>(data);
  if (r->Stopped()) {
    r->current.clear();
    return;
  }
  if (!r->rows.empty() && r->current.size() != r->rows.front().size()) {
    return r->WrongWidth(std::to_string(r->current.size()));
  }
  r->rows.push_back(std::move(r->current));
  // Every later record is as wide as the first: room for exactly that.
  r->current = {};
  r->current.reserve(r->rows.front().size());
}

// The extension of the path's last element, lower-cased ("" when none).
std::string Extension(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return "";
  return text::LowerASCII(path.substr(dot));
}

tl::expected<InputTable, std::string> Split(std::vector<std::vector<std::string>> records) {
  if (records.empty()) return tl::unexpected(std::string(kTableEmpty));
  if (records.size() - 1 > kMaxTableRows) {
    return tl::unexpected("表格数据行数超过上限 " + std::to_string(kMaxTableRows));
  }
  InputTable t;
  t.header = std::move(records.front());
  t.rows.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
  return t;
}

}  // namespace

tl::expected<std::vector<std::vector<std::string>>, std::string> ReadDelimitedText(std::string_view text,
                                                                                   char separator, size_t limit) {
  std::unique_ptr<csv_parser, ParserFree> p(new csv_parser);
  if (csv_init(p.get(), 0) != 0) return tl::unexpected(std::string("out of memory"));
  csv_set_delim(p.get(), static_cast<unsigned char>(separator));
  csv_set_space_func(p.get(), NoBlank);
  Records r;
  r.limit = limit;
  auto failed = [&] { return tl::unexpected(std::string(csv_strerror(csv_error(p.get())))); };
  for (size_t at = 0; at < text.size() && !r.Stopped(); at += kParsePiece) {
    const std::string_view piece = text.substr(at, kParsePiece);
    // libcsv grows a field's buffer by a fixed step: a step as large as the
    // buffer makes each growth double it, so a field of many megabytes costs
    // a few copies instead of one per step.
    csv_set_blk_size(p.get(), std::max<size_t>(kFirstFieldStep, p->entry_size));
    if (csv_parse(p.get(), piece.data(), piece.size(), OnField, OnRecord, &r) != piece.size()) return failed();
  }
  if (csv_fini(p.get(), OnField, OnRecord, &r) != 0) return failed();
  if (!r.failure.empty()) return tl::unexpected(r.failure);
  return std::move(r.rows);
}

tl::expected<InputTable, std::string> ReadDelimited(const std::string& path, char separator) {
  auto content = platform::ReadRegularFile(path, kMaxTableBytes);
  if (!content) return tl::unexpected("打开表格文件失败: " + content.error().Text(path, platform::SysErrorText));
  // One data row more than allowed tells a table that is too long.
  auto records = ReadDelimitedText(*content, separator, kMaxTableRows + 2);
  if (!records) return tl::unexpected("读取表格文件失败: " + records.error());
  return Split(std::move(*records));
}

tl::expected<InputTable, std::string> ReadXLSX(const std::string& path) {
  auto content = platform::ReadRegularFile(path, kMaxTableBytes);
  if (!content) return tl::unexpected("打开 xlsx 失败: " + content.error().Text(path, platform::SysErrorText));
  auto rows = ReadFirstSheetRows(*content);
  if (!rows) return tl::unexpected((rows.error().opening ? "打开 xlsx 失败: " : "读取 xlsx 失败: ") + rows.error().text);
  return Split(std::move(*rows));
}

tl::expected<InputTable, std::string> ParseTableFile(const std::string& path) {
  const std::string ext = Extension(path);
  if (ext == ".csv") return ReadDelimited(path, ',');
  if (ext == ".tsv") return ReadDelimited(path, '\t');
  if (ext == ".xlsx") return ReadXLSX(path);
  return tl::unexpected(std::string(kTableUnsupported));
}

}  // namespace wdl
