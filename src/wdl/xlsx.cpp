#include "wdl/xlsx.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <pugixml.hpp>

#include "platform/libzip.h"
#include "wdl/xlsx_numfmt.h"

namespace wdl {
namespace {

// No part of a workbook we read may unpack to more than this (a zip bomb
// fails instead of filling the memory).
constexpr zip_uint64_t kMaxPartBytes = zip_uint64_t{256} << 20;

struct ArchiveCloser {
  const platform::ZipApi* zx;
  void operator()(zip_t* z) const { zx->discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

std::string_view LocalName(const char* name) {
  std::string_view n(name);
  size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The first child (or every child, through Each) with the local name.
pugi::xml_node Child(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node c : parent.children()) {
    if (c.type() == pugi::node_element && LocalName(c.name()) == name) return c;
  }
  return {};
}

template <class Fn>
void Each(pugi::xml_node parent, std::string_view name, Fn fn) {
  for (pugi::xml_node c : parent.children()) {
    if (c.type() == pugi::node_element && LocalName(c.name()) == name) fn(c);
  }
}

// The relationship id of a sheet ("r:id", whatever the prefix).
std::string RelID(pugi::xml_node sheet) {
  for (pugi::xml_attribute a : sheet.attributes()) {
    std::string_view n(a.name());
    if (n.size() > 3 && n.substr(n.size() - 3) == ":id") return a.value();
  }
  return "";
}

class Workbook {
 public:
  Workbook(const platform::ZipApi& zx, zip_t* z) : zx_(zx), zip_(z) {}

  // The part's bytes; none when the archive has no such part.
  tl::expected<std::optional<std::string>, std::string> Part(const std::string& name) const {
    zip_stat_t st;
    zx_.stat_init(&st);
    if (zx_.stat(zip_, name.c_str(), 0, &st) != 0) return std::optional<std::string>();
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxPartBytes) return tl::unexpected(name + ": part too large");
    std::unique_ptr<zip_file_t, decltype(zx_.fclose)> f(zx_.fopen(zip_, name.c_str(), 0), zx_.fclose);
    if (!f) return tl::unexpected(name + ": " + zx_.strerror(zip_));
    std::string out(static_cast<size_t>(st.size), '\0');
    zip_int64_t n = out.empty() ? 0 : zx_.fread(f.get(), out.data(), out.size());
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
      return tl::unexpected(name + ": " + zx_.file_strerror(f.get()));
    }
    return std::optional<std::string>(std::move(out));
  }

  tl::expected<pugi::xml_document*, std::string> Xml(const std::string& name, pugi::xml_document& doc,
                                                     bool required) const {
    auto bytes = Part(name);
    if (!bytes) return tl::unexpected(bytes.error());
    if (!*bytes) {
      if (required) return tl::unexpected(name + ": no such part");
      return nullptr;
    }
    pugi::xml_parse_result r =
        doc.load_buffer((*bytes)->data(), (*bytes)->size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!r) return tl::unexpected(name + ": " + r.description());
    return &doc;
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

// Relationship id → (type, target part) of a relationships part.
struct Relationship {
  std::string id, type, target;
};

tl::expected<std::vector<Relationship>, std::string> Relationships(const Workbook& wb, const std::string& part) {
  std::vector<Relationship> out;
  std::string rels = Folder(part) + "_rels/" + part.substr(Folder(part).size()) + ".rels";
  pugi::xml_document doc;
  auto xml = wb.Xml(rels, doc, false);
  if (!xml) return tl::unexpected(xml.error());
  if (*xml == nullptr) return out;
  Each(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node r) {
    out.push_back({r.attribute("Id").value(), r.attribute("Type").value(),
                   Resolve(Folder(part), r.attribute("Target").value())});
  });
  return out;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of each run.
std::string ItemText(pugi::xml_node item) {
  std::string s;
  for (pugi::xml_node c : item.children()) {
    if (c.type() != pugi::node_element) continue;
    std::string_view n = LocalName(c.name());
    if (n == "t") s += c.text().get();
    if (n == "r") s += Child(c, "t").text().get();
  }
  return s;
}

// "B12" → column 1 (from 0); -1 without letters.
int ColumnOf(std::string_view ref) {
  long col = 0;
  size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    col = col * 26 + (ref[i] - 'A' + 1);
    if (col > 16384) return -2;
  }
  return i == 0 ? -1 : static_cast<int>(col - 1);
}

// What a numeric cell's style says about showing it: the number format of
// each cell style (cellXfs), and the workbook's date system.
struct Formats {
  std::vector<std::string> styles;  // format code by style index
  bool date1904 = false;
};

// The format codes of the styles part: custom codes by id, then each cell
// style's code (built-in or custom).
std::vector<std::string> StyleFormats(const pugi::xml_document& doc) {
  std::vector<std::string> styles;
  pugi::xml_node sheet = Child(doc, "styleSheet");
  std::vector<std::pair<int, std::string>> custom;
  Each(Child(sheet, "numFmts"), "numFmt", [&](pugi::xml_node n) {
    custom.emplace_back(n.attribute("numFmtId").as_int(-1), n.attribute("formatCode").value());
  });
  Each(Child(sheet, "cellXfs"), "xf", [&](pugi::xml_node xf) {
    const int id = xf.attribute("numFmtId").as_int(0);
    std::string code(XlsxBuiltinFormat(id));
    for (const auto& [n, c] : custom) {
      if (n == id) code = c;
    }
    styles.push_back(code);
  });
  return styles;
}

// A number shown under its cell's format; as stored under General, "@", an
// unknown style or a code that cannot be read.
std::string FormattedNumber(const std::string& stored, std::string_view style, const Formats& formats) {
  char* end = nullptr;
  const unsigned long index = std::strtoul(std::string(style).c_str(), &end, 10);
  if (style.empty() || *end != '\0' || index >= formats.styles.size()) return XlsxNumberText(stored);
  const std::string& code = formats.styles[index];
  double value = 0;
  auto [p, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  if (code.empty() || XlsxShowsStored(code) || stored.empty() || ec != std::errc() || p != stored.data() + stored.size()) {
    return XlsxNumberText(stored);
  }
  auto shown = FormatXlsxNumber(value, code, formats.date1904);
  return shown ? *shown : XlsxNumberText(stored);
}

tl::expected<std::string, std::string> CellText(pugi::xml_node c, const std::vector<std::string>& shared,
                                                const Formats& formats) {
  std::string_view type = c.attribute("t").value();
  std::string v = Child(c, "v").text().get();
  if (type == "s") {
    char* end = nullptr;
    unsigned long i = std::strtoul(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || i >= shared.size()) {
      return tl::unexpected("cell " + std::string(c.attribute("r").value()) + ": no shared string " + v);
    }
    return shared[i];
  }
  if (type == "inlineStr") return ItemText(Child(c, "is"));
  if (type == "b") return std::string(v == "1" ? "TRUE" : "FALSE");
  if (type == "str" || type == "e" || type == "d") return v;
  return FormattedNumber(v, c.attribute("s").value(), formats);
}

tl::expected<SheetRows, std::string> SheetData(const pugi::xml_document& doc, const std::vector<std::string>& shared,
                                              const Formats& formats) {
  SheetRows rows;
  pugi::xml_node data = Child(Child(doc, "worksheet"), "sheetData");
  size_t filled = 0;  // rows up to the last one with a text
  std::string failure;
  Each(data, "row", [&](pugi::xml_node row) {
    if (!failure.empty()) return;
    long number = row.attribute("r").as_llong(static_cast<long long>(rows.size()) + 1);
    if (number < static_cast<long>(rows.size()) + 1 || number > 1048576) {
      failure = "row " + std::string(row.attribute("r").value()) + " out of order";
      return;
    }
    rows.resize(static_cast<size_t>(number));
    std::vector<std::string>& cells = rows.back();
    Each(row, "c", [&](pugi::xml_node c) {
      if (!failure.empty()) return;
      int col = c.attribute("r") ? ColumnOf(c.attribute("r").value()) : static_cast<int>(cells.size());
      if (col < 0 || col < static_cast<int>(cells.size())) {
        failure = "cell " + std::string(c.attribute("r").value()) + " out of order";
        return;
      }
      auto text = CellText(c, shared, formats);
      if (!text) {
        failure = text.error();
        return;
      }
      if (text->empty()) return;
      cells.resize(static_cast<size_t>(col));
      cells.push_back(std::move(*text));
    });
    if (!cells.empty()) filled = rows.size();
  });
  if (!failure.empty()) return tl::unexpected(failure);
  rows.resize(filled);
  return rows;
}

}  // namespace

std::string XlsxNumberText(const std::string& stored) {
  const char* begin = stored.data();
  const char* end = begin + stored.size();
  double d = 0;
  auto [p, ec] = std::from_chars(begin, end, d);
  if (stored.empty() || ec != std::errc() || p != end) return stored;
  return XlsxGeneralText(d);
}

tl::expected<SheetRows, XlsxFailure> ReadFirstSheetRows(std::string_view workbook) {
  auto opening = [](std::string text) { return tl::unexpected(XlsxFailure{true, std::move(text)}); };
  auto reading = [](std::string text) { return tl::unexpected(XlsxFailure{false, std::move(text)}); };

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
  auto root_rels = Relationships(wb, "");
  if (!root_rels) return opening(root_rels.error());
  for (const Relationship& r : *root_rels) {
    if (EndsWith(r.type, "/officeDocument")) book = r.target;
  }
  pugi::xml_document book_doc;
  auto book_xml = wb.Xml(book, book_doc, true);
  if (!book_xml) return opening(book_xml.error());
  auto rels = Relationships(wb, book);
  if (!rels) return opening(rels.error());

  pugi::xml_node first = Child(Child(Child(book_doc, "workbook"), "sheets"), "sheet");
  if (!first) return opening(book + ": no sheet");
  Formats formats;
  formats.date1904 = Child(Child(book_doc, "workbook"), "workbookPr").attribute("date1904").as_bool(false);
  std::string sheet_part;
  std::string shared_part;
  std::string styles_part;
  const std::string id = RelID(first);
  for (const Relationship& r : *rels) {
    if (r.id == id) sheet_part = r.target;
    if (EndsWith(r.type, "/sharedStrings")) shared_part = r.target;
    if (EndsWith(r.type, "/styles")) styles_part = r.target;
  }
  if (sheet_part.empty()) return opening(book + ": sheet " + first.attribute("name").value() + " has no part");

  std::vector<std::string> shared;
  if (!shared_part.empty()) {
    pugi::xml_document doc;
    auto xml = wb.Xml(shared_part, doc, false);
    if (!xml) return reading(xml.error());
    Each(Child(doc, "sst"), "si", [&](pugi::xml_node si) { shared.push_back(ItemText(si)); });
  }
  if (!styles_part.empty()) {
    pugi::xml_document doc;
    auto xml = wb.Xml(styles_part, doc, false);
    if (!xml) return reading(xml.error());
    formats.styles = StyleFormats(doc);
  }
  pugi::xml_document sheet;
  auto sheet_xml = wb.Xml(sheet_part, sheet, true);
  if (!sheet_xml) return reading(sheet_xml.error());
  auto rows = SheetData(sheet, shared, formats);
  if (!rows) return reading(sheet_part + ": " + rows.error());
  return std::move(*rows);
}

}  // namespace wdl
