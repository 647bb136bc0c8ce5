/*
 * Builds small workbooks in memory as zip archives, so a test can hand bytes to a reader or save
 * them to disk. BuildXlsx turns a spec into a list of named XML parts and passes it to BuildZip.
 * The workbook text and its relationships text grow side by side, joined by relationship ids, and
 * become parts once both are finished. Spec texts go into the XML as given, apart from number
 * format codes, which are escaped.
 */
#include "support/xlsx_builder.h"

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace testsupport {

std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
  if (z == nullptr) throw std::runtime_error("zip open");
  // The archive takes over one reference to the source and drops it in zip_close. This extra
  // reference keeps the buffer alive so that the finished bytes can be read back afterwards.
  zip_source_keep(out);
  for (const auto& [name, bytes] : parts) {
    // The last argument 0 leaves ownership with the caller. The bytes are not copied here and are
    // read in zip_close, so parts must stay unchanged until then.
    zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    if (zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip add " + name);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip close");
  zip_stat_t st;
  // The archive is written out by zip_close, so its size is known only from here on.
  zip_source_stat(out, &st);
  std::string result(static_cast<size_t>(st.size), '\0');
  zip_source_open(out);
  zip_source_read(out, result.data(), result.size());
  zip_source_close(out);
  zip_source_free(out);
  return result;
}

namespace {

// Text for an XML attribute value.
std::string XmlEscape(const std::string& text) {
  // Working character by character keeps the ampersand of an inserted entity from being escaped
  // again. An apostrophe can stay, since the attribute is delimited by double quotes.
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

}  // namespace

std::string BuildXlsx(const XlsxSpec& spec) {
  const char* const ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const char* const rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<std::pair<std::string, std::string>> parts;
  parts.emplace_back("_rels/.rels",
                     std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                 "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"") +
                         rel_ns + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  std::string book = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + ns + "\" xmlns:r=\"" + rel_ns +
                     "\">" + (spec.date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>";
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\">";
  const size_t n = spec.sheets.size();
  for (size_t i = 0; i < n; ++i) {
    // With three sheets and reverse_parts set, sheets 0, 1 and 2 go to parts 3, 2 and 1; otherwise
    // to 1, 2 and 3.
    const size_t part = spec.reverse_parts ? n - i : i + 1;
    // Starting at rId10 keeps sheet ids apart from rId1 and rId2, used below for shared strings
    // and styles.
    const std::string id = "rId" + std::to_string(i + 10);
    book += "<sheet name=\"" + spec.sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id +
            "\"/>";
    rels += "<Relationship Id=\"" + id + "\" Type=\"" + rel_ns + "/worksheet\" Target=\"worksheets/sheet" +
            std::to_string(part) + ".xml\"/>";
    parts.emplace_back("xl/worksheets/sheet" + std::to_string(part) + ".xml",
                       std::string("<?xml version=\"1.0\"?>") + (i == 0 ? spec.sheet_prolog : "") +
                           "<worksheet xmlns=\"" + ns + "\"><sheetData>" +
                           spec.sheets[i].sheet_data + "</sheetData></worksheet>");
  }
  book += "</sheets></workbook>";
  if (!spec.shared.empty()) {
    rels += std::string("<Relationship Id=\"rId1\" Type=\"") + rel_ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    std::string sst = std::string("<?xml version=\"1.0\"?><sst xmlns=\"") + ns + "\">";
    for (const std::string& si : spec.shared) sst += "<si>" + si + "</si>";
    parts.emplace_back("xl/sharedStrings.xml", sst + "</sst>");
  }
  if (!spec.num_fmts.empty() || !spec.cell_formats.empty()) {
    rels += std::string("<Relationship Id=\"rId2\" Type=\"") + rel_ns + "/styles\" Target=\"styles.xml\"/>";
    std::string styles = std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + ns + "\"><numFmts>";
    for (const auto& [id, code] : spec.num_fmts) {
      styles += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + XmlEscape(code) + "\"/>";
    }
    // Cell style records of another kind come first: only cellXfs count.
    styles += "</numFmts><cellStyleXfs><xf numFmtId=\"10\"/></cellStyleXfs><cellXfs>";
    for (int id : spec.cell_formats) styles += "<xf numFmtId=\"" + std::to_string(id) + "\" applyNumberFormat=\"1\"/>";
    parts.emplace_back("xl/styles.xml", styles + "</cellXfs></styleSheet>");
  }
  rels += "</Relationships>";
  parts.emplace_back("xl/workbook.xml", book);
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
  // These go last, and BuildZip overwrites on equal names, so an extra part can replace a
  // generated one.
  parts.insert(parts.end(), spec.more_parts.begin(), spec.more_parts.end());
  return BuildZip(parts);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement. Binary mode keeps
  // newline bytes from being translated on Windows.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testsupport
