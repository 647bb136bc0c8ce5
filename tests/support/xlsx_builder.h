#pragma once
// Small XLSX workbooks for tests, written with libzip: a workbook part with
// its sheets in the given order, their relationships, the shared strings,
// the cell styles' number formats and each sheet's <sheetData> as given.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct XlsxSheet {
  std::string name;
  std::string sheet_data;  // the inner XML of <sheetData>
};

struct XlsxSpec {
  std::vector<XlsxSheet> sheets{};     // in workbook order
  std::vector<std::string> shared{};   // inner XML of each <si>
  // Sheet parts are numbered backwards (the first sheet is the last part),
  // so a reader that takes the part name for the order is caught.
  bool reverse_parts = true;
  // A styles part when either is given: the custom number formats (id,
  // format code) and the number format id of each cell style, in style
  // order (a cell's s="i" names the i-th).
  std::vector<std::pair<int, std::string>> num_fmts{};
  std::vector<int> cell_formats{};
  bool date1904 = false;  // <workbookPr date1904="1"/>
  // Written between the XML declaration and the root element of the first
  // sheet's part (a document type, for instance).
  std::string sheet_prolog{};
  // Parts the workbook names nowhere (pictures, say), added after the rest.
  std::vector<std::pair<std::string, std::string>> more_parts{};
};

// The workbook's bytes.
std::string BuildXlsx(const XlsxSpec& spec);

// A zip of the given parts (name, bytes).
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& parts);

// Writes bytes to a file.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testsupport
