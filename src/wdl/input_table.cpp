#include "wdl/input_table.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  InputTable table;
  size_t first_width = 0;  // of the first record, once it is in
  std::string failure;
  size_t limit = SIZE_MAX;

  // Once a record failed, or the records wanted are in, nothing more is
  // kept: a record of millions of fields costs no more than its first few.
  bool Stopped() const { return !failure.empty() || table.records() >= limit; }

  void WrongWidth(const std::string& fields) {
    failure = "record " + std::to_string(table.records() + 1) + ": wrong number of fields (" + fields +
              ", the first record has " + std::to_string(first_width) + ")";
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
  InputTable& t = r->table;
  // A record wider than the first fails at its first field too many.
  if (t.records() > 0 && t.OpenWidth() == r->first_width) {
    return r->WrongWidth("more than " + std::to_string(r->first_width));
  }
  if (t.cells() == kMaxTableCells) {
    r->failure = TooManyCells();
    return;
  }
  // A line end inside a quoted field reads as a line feed (outside quotes a
  // carriage return ends the record), the carriage returns before it
  // dropped however many: one pass, whatever the field holds.
  std::string& text = t.CellText();
  const size_t start = t.CellStart();
  for (const char c : std::string_view(static_cast<const char*>(field), n)) {
    if (c == '\n') {
      while (text.size() > start && text.back() == '\r') text.pop_back();
    }
    text.push_back(c);
  }
  t.EndCell();
}

void OnRecord(int, void* data) {
  auto* r = static_cast<Records*>(data);
  if (r->Stopped()) return;
  InputTable& t = r->table;
  if (t.records() == 0) r->first_width = t.OpenWidth();
  if (t.OpenWidth() != r->first_width) return r->WrongWidth(std::to_string(t.OpenWidth()));
  t.EndRecord();
}

// The most cells a text can hold: one for each separator and line end, and
// one more, up to the bound; room for them is made once, as no table grows
// past it. Sixty-four bytes at a time with SSE2 (the text is up to 64 MiB,
// most of it seldom a separator): each byte's count is kept apart for up to
// 63 steps, then added up; the last bytes one by one. Counting stops at the
// bound.
size_t MostCells(std::string_view text, char separator) {
  size_t n = 1, at = 0;
#if defined(__SSE2__)
  const __m128i sep = _mm_set1_epi8(separator), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  auto hits = [&](size_t from) {  // -1 in each byte that is one
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, sep), _mm_cmpeq_epi8(w, lf)), _mm_cmpeq_epi8(w, cr));
  };
  while (at + 64 <= text.size() && n < kMaxTableCells) {
    __m128i counts = _mm_setzero_si128();  // by byte, each at most 4 * 63
    for (int steps = 0; steps < 63 && at + 64 <= text.size(); ++steps, at += 64) {
      const __m128i four = _mm_add_epi8(_mm_add_epi8(hits(at), hits(at + 16)), _mm_add_epi8(hits(at + 32), hits(at + 48)));
      counts = _mm_sub_epi8(counts, four);
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());  // two sums of eight bytes
    n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; at < text.size() && n < kMaxTableCells; ++at) {
    n += text[at] == separator || text[at] == '\n' || text[at] == '\r';
  }
  return std::min(n, kMaxTableCells);
}

// The extension of the path's last element, lower-cased ("" when none).
std::string Extension(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return "";
  return text::LowerASCII(path.substr(dot));
}

tl::expected<InputTable, std::string> Checked(InputTable table) {
  if (table.records() == 0) return tl::unexpected(std::string(kTableEmpty));
  if (table.data_rows() > kMaxTableRows) {
    return tl::unexpected("表格数据行数超过上限 " + std::to_string(kMaxTableRows));
  }
  return table;
}

}  // namespace

std::string TooManyCells() { return "table too large: more than " + std::to_string(kMaxTableCells) + " cells"; }

InputTable::InputTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  for (const std::string& c : header) AddCell(c);
  EndRecord();
  for (const auto& row : rows) {
    for (const std::string& c : row) AddCell(c);
    EndRecord();
  }
}

void InputTable::Reserve(size_t cells, size_t bytes) {
  cell_ends_.reserve(cells);
  text_.reserve(bytes);
}

void InputTable::AddCell(std::string_view text) {
  text_ += text;
  EndCell();
}

void InputTable::KeepRecords(size_t n) {
  if (n >= records()) return;
  record_ends_.resize(n);
  cell_ends_.resize(n == 0 ? 0 : record_ends_.back());
  text_.resize(CellStart());
}

tl::expected<InputTable, std::string> ReadDelimitedText(std::string_view text, char separator, size_t limit) {
  std::unique_ptr<csv_parser, ParserFree> p(new csv_parser);
  if (csv_init(p.get(), 0) != 0) return tl::unexpected(std::string("out of memory"));
  csv_set_delim(p.get(), static_cast<unsigned char>(separator));
  csv_set_space_func(p.get(), NoBlank);
  Records r;
  r.limit = limit;
  // A cell's text is never longer than it stands in the file.
  r.table.Reserve(MostCells(text, separator), text.size());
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
  return std::move(r.table);
}

tl::expected<InputTable, std::string> ReadDelimited(const std::string& path, char separator) {
  auto content = platform::ReadRegularFile(path, kMaxTableBytes);
  if (!content) return tl::unexpected("打开表格文件失败: " + content.error().Text(path, platform::SysErrorText));
  // One data row more than allowed tells a table that is too long.
  auto records = ReadDelimitedText(*content, separator, kMaxTableRows + 2);
  if (!records) return tl::unexpected("读取表格文件失败: " + records.error());
  return Checked(std::move(*records));
}

tl::expected<InputTable, std::string> ReadXLSX(const std::string& path) {
  auto content = platform::ReadRegularFile(path, kMaxTableBytes);
  if (!content) return tl::unexpected("打开 xlsx 失败: " + content.error().Text(path, platform::SysErrorText));
  auto table = ReadFirstSheetRows(*content);
  if (!table) return tl::unexpected((table.error().opening ? "打开 xlsx 失败: " : "读取 xlsx 失败: ") + table.error().text);
  return Checked(std::move(*table));
}

tl::expected<InputTable, std::string> ParseTableFile(const std::string& path) {
  const std::string ext = Extension(path);
  if (ext == ".csv") return ReadDelimited(path, ',');
  if (ext == ".tsv") return ReadDelimited(path, '\t');
  if (ext == ".xlsx") return ReadXLSX(path);
  return tl::unexpected(std::string(kTableUnsupported));
}

}  // namespace wdl
