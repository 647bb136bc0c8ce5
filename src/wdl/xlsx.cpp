#include "wdl/xlsx.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codes/try.h"
#include "platform/libzip.h"
#include "text/untrusted.h"
#include "wdl/xlsx_numfmt.h"
#include "wdl/xlsx_parts.h"
#include "wdl/xlsx_xml.h"

namespace wdl {
namespace {

using xlsxml::Attributes;

// No part of a workbook we read may unpack to more than this (a zip bomb
// fails instead of running for minutes).
constexpr zip_uint64_t kMaxPartBytes = zip_uint64_t{256} << 20;

// The most entries a workbook may hold. libzip puts the names of all
// entries in a table of its own as it opens an archive, hashed without a
// key: names chosen to share its buckets make the opening quadratic.
// Workbooks hold a few dozen parts.
constexpr size_t kMaxEntries = 10000;

// How many central-directory headers could stand in the archive: each of
// their signatures counted wherever it stands (an upper bound, whatever
// count an end record gives), the count stopping past `most`.
size_t DirectoryHeaders(std::string_view archive, size_t most) {
  constexpr std::string_view kSignature("PK\x01\x02", 4);
  size_t n = 0;
  for (size_t at = archive.find(kSignature); at != std::string_view::npos && n <= most;
       at = archive.find(kSignature, at + kSignature.size())) {
    ++n;
  }
  return n;
}

struct ArchiveCloser {
  const platform::ZipApi* zx;
  void operator()(zip_t* z) const { zx->discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

class Workbook {
 public:
  Workbook(const platform::ZipApi& zx, zip_t* z) : zx_(zx), zip_(z) {}

  // Streams the part through the handler; false when the archive has no
  // such part (a failure when it is required).
  tl::expected<bool, std::string> Read(const std::string& name, xlsxml::Handler& handler, bool required) const {
    zip_stat_t st;
    zx_.stat_init(&st);
    if (zx_.stat(zip_, name.c_str(), 0, &st) != 0) {
      if (required) return tl::unexpected(text::CapQuoted(name) + ": no such part");
      return false;
    }
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxPartBytes) {
      return tl::unexpected(text::CapQuoted(name) + ": part too large");
    }
    std::unique_ptr<zip_file_t, decltype(zx_.fclose)> f(zx_.fopen(zip_, name.c_str(), 0), zx_.fclose);
    if (!f) return tl::unexpected(text::CapQuoted(name) + ": " + zx_.strerror(zip_));
    zip_uint64_t total = 0;
    auto source = [&](char* buffer, size_t size) -> tl::expected<size_t, std::string> {
      zip_int64_t n = zx_.fread(f.get(), buffer, size);
      if (n < 0) return tl::unexpected(std::string(zx_.file_strerror(f.get())));
      total += static_cast<zip_uint64_t>(n);
      if (total > kMaxPartBytes) return tl::unexpected(std::string("part too large"));
      return static_cast<size_t>(n);
    };
    auto parsed = xlsxml::Parse(source, handler);
    if (!parsed) {
      if (xlsxparts::PastABound(parsed.error())) return tl::unexpected(parsed.error());
      return tl::unexpected(text::CapQuoted(name) + ": " + parsed.error());
    }
    return true;
  }

 private:
  const platform::ZipApi& zx_;
  zip_t* zip_;
};

// The folder of a part ("xl/" of "xl/workbook.xml").
std::string Folder(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// A relationship's target as a part name.
std::string Resolve(const std::string& folder, const std::string& target) {
  if (!target.empty() && target.front() == '/') return target.substr(1);
  std::string path = folder + target;
  // Collapse "dir/../"; workbooks rarely need more than that.
  for (size_t up; (up = path.find("/../")) != std::string::npos;) {
    size_t start = path.rfind('/', up == 0 ? 0 : up - 1);
    start = start == std::string::npos ? 0 : start + 1;
    path.erase(start, up + 4 - start);
  }
  return path;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The relationships of a part, each handed to `seen` (id, type, target
// part) and not kept.
class Relationships : public xlsxml::Handler {
 public:
  using Seen = std::function<void(std::string_view id, std::string_view type, std::string target)>;
  Relationships(std::string folder, Seen seen) : folder_(std::move(folder)), seen_(std::move(seen)) {}
  void Start(std::string_view name, int depth, const Attributes& attrs) override {
    if (depth != 1 || name != "Relationship") return;
    auto text = [&](const char* key) { const char* v = attrs.Get(key); return std::string_view(v == nullptr ? "" : v); };
    seen_(text("Id"), text("Type"), Resolve(folder_, std::string(text("Target"))));
  }
  void End(std::string_view, int) override {}
  void Text(std::string_view) override {}

 private:
  std::string folder_;
  Seen seen_;
};

tl::expected<void, std::string> ReadRelationships(const Workbook& wb, const std::string& part,
                                                  Relationships::Seen seen) {
  const std::string folder = Folder(part);
  Relationships handler(folder, std::move(seen));
  VORN_TRY(wb.Read(folder + "_rels/" + part.substr(folder.size()) + ".rels", handler, false));
  return {};
}

// The workbook part: its first sheet and its date system.
class Book : public xlsxml::Handler {
 public:
  void Start(std::string_view name, int depth, const Attributes& attrs) override {
    if (depth == 1 && name == "workbookPr") {
      const char* v = attrs.Get("date1904");
      date1904 = v != nullptr && (*v == '1' || *v == 't');
    }
    if (depth == 1) in_sheets_ = name == "sheets";
    if (depth == 2 && in_sheets_ && name == "sheet" && !has_sheet) {
      has_sheet = true;
      const char* n = attrs.Get("name");
      const char* id = attrs.Get("id");
      sheet_name = n == nullptr ? "" : n;
      sheet_id = id == nullptr ? "" : id;
    }
  }
  void End(std::string_view, int depth) override {
    if (depth == 1) in_sheets_ = false;
  }
  void Text(std::string_view) override {}

  bool has_sheet = false, date1904 = false;
  std::string sheet_name, sheet_id;

 private:
  bool in_sheets_ = false;
};

}  // namespace

std::string XlsxNumberText(const std::string& stored) {
  const std::optional<double> d = XlsxStoredNumber(stored);
  return d ? XlsxGeneralText(*d) : stored;
}

tl::expected<InputTable, XlsxFailure> ReadFirstSheetRows(std::string_view workbook) {
  auto opening = [](std::string text) { return tl::unexpected(XlsxFailure{true, std::move(text)}); };
  auto reading = [](std::string text) { return tl::unexpected(XlsxFailure{false, std::move(text)}); };

  if (DirectoryHeaders(workbook, kMaxEntries) > kMaxEntries) {
    return opening("workbook has too many entries: more than " + std::to_string(kMaxEntries));
  }
  auto loaded = platform::Zip();
  if (!loaded) return opening(loaded.error());
  const platform::ZipApi& zx = **loaded;
  zip_error_t err;
  zx.error_init(&err);
  zip_source_t* src = zx.source_buffer_create(workbook.data(), workbook.size(), 0, &err);
  if (src == nullptr) {
    std::string text = zx.error_strerror(&err);
    zx.error_fini(&err);
    return opening(text);
  }
  Archive zip(zx.open_from_source(src, ZIP_RDONLY, &err), ArchiveCloser{&zx});
  if (!zip) {
    zx.source_free(src);
    std::string text = zx.error_strerror(&err);
    zx.error_fini(&err);
    return opening(text);
  }
  zx.error_fini(&err);
  Workbook wb(zx, zip.get());

  // The workbook part, named by the package's relationships.
  std::string book = "xl/workbook.xml";
  auto root = ReadRelationships(wb, "", [&](std::string_view, std::string_view type, std::string target) {
    if (EndsWith(type, "/officeDocument")) book = std::move(target);
  });
  if (!root) return opening(root.error());
  Book first;
  auto read = wb.Read(book, first, true);
  if (!read) return opening(read.error());
  if (!first.has_sheet) return opening(text::CapQuoted(book) + ": no sheet");
  std::string sheet_part, shared_part, styles_part;
  auto rels = ReadRelationships(wb, book, [&](std::string_view id, std::string_view type, std::string target) {
    if (id == first.sheet_id) sheet_part = target;
    if (EndsWith(type, "/sharedStrings")) shared_part = target;
    if (EndsWith(type, "/styles")) styles_part = std::move(target);
  });
  if (!rels) return opening(rels.error());
  if (sheet_part.empty()) {
    return opening(text::CapQuoted(book) + ": sheet " + text::CapQuoted(first.sheet_name) + " has no part");
  }

  xlsxparts::SharedStrings shared;
  if (!shared_part.empty() && !(read = wb.Read(shared_part, shared, false))) return reading(read.error());
  xlsxparts::Formats formats;
  formats.date1904 = first.date1904;
  xlsxparts::Styles styles(formats);
  if (!styles_part.empty() && !(read = wb.Read(styles_part, styles, false))) return reading(read.error());
  xlsxparts::Sheet sheet(shared, formats);
  if (!(read = wb.Read(sheet_part, sheet, true))) return reading(read.error());
  return std::move(sheet).Table();
}

}  // namespace wdl
