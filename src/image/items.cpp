/*
 * Maps private and public image records to one common row type, stores the rows compactly, and
 * gives them back as records, table cells or export lines. ListRows::Add builds a ListItem per
 * record and stores its fields in the order of kFields; Item and TableCells read them back in that
 * same order. Along the way ListRows tracks whether a stored row has a build type or tools, which
 * decides between seven and nine columns for the export.
 */
#include "image/items.h"

#include "image/text.h"
#include "params/accessors.h"
#include "params/export_file.h"
#include "tables/fixed_values.h"
#include "text/text_util.h"
#include "timefmt/timefmt.h"

namespace image {
namespace {

using params::StrFromMap;

ListItem PrivateItem(const jsonv::Object& r) {
  ListItem it;
  it.Name = StrFromMap(r, "image_name");
  it.URL = StripFirstSegment(StrFromMap(r, "image_url")) + ":latest";
  it.Tags = std::string(text::TrimSpace(StrFromMap(r, "image_tags")));
  it.ProgEnv = CodeText(tables::RootTypeMap(), StrFromMap(r, "root_type"));
  it.Creator = StrFromMap(r, "username");
  it.CreateTime = StrFromMap(r, "create_time");
  it.Description = ShortenDescription(StrFromMap(r, "image_desc"));
  it.BuildType = CodeText(tables::BaseImageTypeMap(), StrFromMap(r, "base_image_type"));
  it.Tools = JoinImageToolsShort(r, kListToolsShown);
  return it;
}

// BuildType and Tools stay empty for a public record, so public rows alone do not bring up the two
// extra columns.
ListItem PublicItem(const jsonv::Object& r) {
  ListItem it;
  it.Name = StrFromMap(r, "name");
  if (const jsonv::Value* more = r.find("more"); more != nullptr && more->is_object()) {
    const std::string url = StrFromMap(more->as_object(), "url");
    // The URL gets the record's version as its tag: "reg/app" with version "1.2" becomes
    // "reg/app:1.2". Without a `more.url` the cell stays empty rather than holding a bare tag.
    if (!url.empty()) it.URL = url + ":" + StrFromMap(r, "version");
  }
  it.Tags = JoinPublicImageTags(r);
  it.ProgEnv = CodeText(tables::RootTypeMap(), StrFromMap(r, "progEnv"));
  it.Creator = StrFromMap(r, "createdBy");
  it.CreateTime = timefmt::FormatWdlDateTime(StrFromMap(r, "resCreatedAt"));
  it.Description = ShortenDescription(StrFromMap(r, "intro"));
  return it;
}

}  // namespace

jsonv::Value ListItem::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("name", Name);
  o.set("url", URL);
  o.set("tags", Tags);
  o.set("prog_env", ProgEnv);
  o.set("creator", Creator);
  o.set("create_time", CreateTime);
  o.set("description", Description);
  o.set_omitempty("build_type", BuildType);
  o.set_omitempty("tools", Tools);
  return o;
}

// The order must match ListHeaders, since the export puts these cells under those titles by
// position alone.
std::vector<std::string> ListItem::Cells(bool nine) const {
  std::vector<std::string> cells = {Name, URL, Tags, ProgEnv, Creator, CreateTime, Description};
  if (nine) {
    cells.push_back(BuildType);
    cells.push_back(Tools);
  }
  return cells;
}

// The fields in the order a row holds them.
constexpr output::TextFields<ListItem, 9> kFields = {&ListItem::Name,       &ListItem::URL,
                                                     &ListItem::Tags,       &ListItem::ProgEnv,
                                                     &ListItem::Creator,    &ListItem::CreateTime,
                                                     &ListItem::Description, &ListItem::BuildType,
                                                     &ListItem::Tools};

ListRows::ListRows() : rows_(kFields.size()) {}

void ListRows::Add(const jsonv::Array& records, bool is_public) {
  static const jsonv::Object kEmpty;
  for (const auto& rec : records) {
    // A record that is no object still adds a row, with its fields read from an empty object, so
    // the row count matches the record count.
    const jsonv::Object& r = rec.is_object() ? rec.as_object() : kEmpty;
    Add(is_public ? PublicItem(r) : PrivateItem(r));
  }
}

void ListRows::Add(const ListItem& item) {
  if (!build_columns_ && (!item.BuildType.empty() || !item.Tools.empty())) {
    build_columns_ = true;
    // Taken before the row is appended, so the current size is the index the new row will get.
    first_build_row_ = rows_.size();
  }
  output::AddItem(rows_, item, kFields);
}

// Only the first row with build data is remembered, which is enough because rows are dropped from
// the end. With that row at index 3, DropTo(4) keeps the extra columns, while DropTo(3) leaves
// rows 0 to 2 and clears them.
void ListRows::DropTo(size_t rows) {
  rows_.DropTo(rows);
  if (first_build_row_ >= rows_.size()) {
    first_build_row_ = SIZE_MAX;
    build_columns_ = false;
  }
}

ListItem ListRows::Item(size_t i) const { return output::ItemAt(rows_, i, kFields); }

void ListRows::TableCells(size_t i, bool nine, output::Row& row) const {
  // The build type and tools come last in kFields, so seven cells simply stop before them.
  row.resize(nine ? 9 : 7);
  for (size_t c = 0; c < row.size(); ++c) row[c].text.assign(rows_.At(i, c));
}

std::vector<std::string> ListHeaders(bool nine) {
  std::vector<std::string> h = {"镜像名称", "镜像URL", "标签", "编程环境", "创建人", "创建时间", "描述"};
  if (nine) {
    h.push_back("构建方式");
    h.push_back("工具包及版本");
  }
  return h;
}

std::string ImageListFileText(const ListRows& rows) {
  // Decided once for the header and all lines, so that their column counts agree.
  const bool nine = rows.HasBuildColumns();
  std::string header;
  for (const std::string& h : ListHeaders(nine)) header += (header.empty() ? "" : "\t") + h;
  return params::ExportLines(header, rows.size(), [&rows, nine](size_t i) { return rows.Item(i).Cells(nine); });
}

tl::expected<void, std::string> WriteImageListFile(const std::string& path, const ListRows& rows) {
  return params::WriteExportFile(path, ImageListFileText(rows));
}

}  // namespace image
