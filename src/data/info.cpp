/*
 * Looks up one remote entry by path and prepares it for display. RunInfo splits the typed path
 * into parent and name, queries for the record, and returns it both as a JSON payload and as a
 * table renderer that owns the record. The renderer writes a short fixed view for a directory, and
 * for anything else walks a static table of labels and field readers. That table alone decides
 * which lines a file shows and in what order.
 */
#include "data/info.h"

#include <ostream>
#include <string_view>

#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/path.h"
#include "data/query.h"
#include "output/width.h"

namespace data {
namespace {

// Only the exact texts "1" and "0" are translated; anything else, the empty text included, is
// shown as it came.
std::string YesNo(const std::string& v) {
  if (v == "1") return "是";
  if (v == "0") return "否";
  return v;
}

std::string TrueFalse(const std::string& v) {
  if (v == "1") return "True";
  if (v == "0") return "False";
  return v;
}

// One line of the file view: a heading (label only, after an empty line) or
// a labelled field.
struct ViewLine {
  // Only a view, so a label must outlive the table; the string literals used here do.
  std::string_view label;
  // A plain function pointer suffices because the lambdas below capture nothing.
  std::string (*value)(const MetaQueryRecord&);  // null: a group heading
};

// The member is pasted after "r.", so a nested one such as Sequence.value works too, as long as a
// std::string can be built from it.
#define VORN_FIELD(label, member) ViewLine{label, [](const MetaQueryRecord& r) { return std::string(r.member); }}
#define VORN_HEADING(label) ViewLine{label, nullptr}

// Rows print in this order, and a row belongs to the nearest heading above it. Fields whose stored
// form needs translating spell out their ViewLine instead of using the macro.
const ViewLine kFileView[] = {
    VORN_FIELD("文件名称", Name),
    VORN_FIELD("实体ID", SampleID),
    VORN_HEADING("样本信息"),
    VORN_FIELD("样本编号", SampleNum),
    VORN_FIELD("样本名称", SampleName),
    VORN_FIELD("组学", OmicsType),
    VORN_FIELD("物种", Species),
    VORN_FIELD("组织", Tissue),
    VORN_FIELD("样品类型", SampleType),
    VORN_FIELD("样品完整性", SampleIntegrity),
    VORN_FIELD("样品结果说明", ResultNote),
    VORN_HEADING("实验信息"),
    VORN_FIELD("染色类型", DyeType),
    VORN_FIELD("芯片编号", SnID),
    VORN_FIELD("芯片类型", ChipCategory),
    VORN_FIELD("芯片规格", ChipSpecs),
    VORN_FIELD("试剂盒", ProductKit),
    VORN_FIELD("CB length", CbLength),
    VORN_FIELD("CB start", CbStart),
    VORN_FIELD("CID length", BarcodeLen),
    VORN_FIELD("MID(UMI) length", UmiLen),
    VORN_FIELD("CID start", BarcodeStart),
    VORN_FIELD("MID(UMI) start", UmiStartPos),
    VORN_FIELD("MID(UMI) location", UmiLocation),
    VORN_FIELD("Read length", ReadLen),
    VORN_FIELD("fq测序类型", FastqType),
    VORN_FIELD("顺序", Sequence.value),
    VORN_FIELD("SplitNum", SplitCount),
    VORN_FIELD("文库类型", LibraryType),
    VORN_FIELD("文库编号", LibraryNum),
    VORN_FIELD("子文库号", SubLibraryNum),
    VORN_FIELD("Slide", Slide),
    VORN_FIELD("lane号", Lane),
    VORN_FIELD("Barcode", Barcode),
    VORN_FIELD("碱基质量体系", BasicQualityValue),
    VORN_FIELD("Q30(%)", Q30),
    VORN_FIELD("Q20(%)", Q20),
    VORN_FIELD("ReadNum(G)", ReadNum),
    VORN_FIELD("BaseNum(Gbp)", BaseNum),
    VORN_FIELD("EstErr(%)", EstErr),
    VORN_FIELD("测序类型", SequenceType),
    VORN_FIELD("测序平台", SequencePlatform),
    VORN_FIELD("下机时间", SeqDownTime),
    VORN_FIELD("实验过程", ExperimentProcess),
    ViewLine{"是否用于分析", [](const MetaQueryRecord& r) { return YesNo(r.IsMicroscopeFile); }},
    VORN_FIELD("QC Resultfile", QcResultFile),
    VORN_FIELD("图像工具类型", ImageToolType),
    VORN_FIELD("FileVersion", IprVersion),
    VORN_FIELD("Manufacture", Manufacture),
    VORN_FIELD("StitchedImage", StitchedImage),
    VORN_FIELD("ImageQCVersion", ImageQcVersion),
    ViewLine{"TrackCrossQCPassFlag", [](const MetaQueryRecord& r) { return TrueFalse(r.TrackCrossQcPassFlag); }},
    VORN_FIELD("MiravResepSwitch", MiravResepSwitch),
    VORN_HEADING("任务信息"),
    VORN_FIELD("流程名称", ProcessID),
    VORN_FIELD("流程版本号", ProcessVersion),
    VORN_FIELD("参考基因组", Refrenece),
    VORN_FIELD("任务ID", TaskID),
    VORN_FIELD("父任务ID", Pid),
    VORN_FIELD("创建人", Creator),
    VORN_FIELD("投递时间", DeliveryTime),
    VORN_FIELD("备注", Memo),
};

#undef VORN_FIELD
#undef VORN_HEADING

constexpr std::string_view kColon = "：";  // full-width colon after every label

void Line(std::ostream& w, std::string_view label, const std::string& value) {
  // Only the value is sanitized, since the labels are constants of this program while the values
  // come from the server.
  w << label << kColon << text::SanitizeText(value, text::Keep::Lines) << "\n";
}

std::string ReplaceCommas(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == ',') {
      // Each comma becomes two spaces, so "a,b" prints as "a  b".
      out += "  ";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::pair<std::string, std::string> InfoLookupTarget(const std::string& cwd, const std::string& path) {
  std::string resolved = CdLike(CurrentDataDir(cwd), path);
  // Without this cut a path such as "/Files/a/" would end in an empty name after the split. For
  // "/" the cut leaves nothing, and the root path takes its place.
  if (!resolved.empty() && resolved.back() == '/') resolved.pop_back();
  if (resolved.empty()) resolved = kRootPath;
  return SplitParentBasename(resolved);
}

void WriteDataInfoView(std::ostream& w, const MetaQueryRecord& r) {
  if (r.DataType.value == kDataTypeDirectory) {
    std::string parent = r.MenuPath;
    // Avoids a doubled slash when joining: parent "/Files/a/" and name "b" print as "/Files/a/b".
    if (!parent.empty() && parent.back() == '/') parent.pop_back();
    Line(w, "文件夹名称", r.MenuName);
    Line(w, "文件夹路径", parent + "/" + r.MenuName);
    Line(w, "文件夹标签", ReplaceCommas(r.MenuLabel));
    return;
  }
  for (const ViewLine& l : kFileView) {
    // The null check has to come before the call below, because a heading has no reader to call.
    if (!l.value) {
      w << "\n" << l.label << "\n";
      continue;
    }
    Line(w, l.label, l.value(r));
  }
}

output::TableFunc RenderDataInfoTable(MetaQueryRecord r) {
  // The closure takes the record over, so it stays valid after RunInfo has returned. The JSON
  // argument is ignored: the view is drawn from the record itself.
  return [r = std::move(r)](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    WriteDataInfoView(w, r);
    return {};
  };
}

tl::expected<output::Outcome, codes::Error> RunInfo(config::Config* cfg, client::Client& http,
                                                    const std::string& path) {
  if (path.empty()) return tl::unexpected(codes::Error(codes::New(codes::kInfoPathMissing, codes::ErrorDetail("-p/--path is required"))));

  auto [parent, name] = InfoLookupTarget(cfg ? cfg->DataCwd : std::string(), path);
  PathResolver resolver(cfg, http);
  // A failed query leaves the function here with its error; an empty result is a successful answer
  // and is handled next.
  VORN_TRY_ASSIGN(auto found, resolver.QueryByMenuPath(parent, name, false, std::nullopt));
  if (!found) {
    return output::Outcome{jsonv::Value(),
                           {output::WithExitCode(5), output::WithMessage("file or directory does not exist"),
                            output::WithTable(output::LineTable("No such file or directory"))}};
  }
  // The payload must be built before the record is moved into the renderer below.
  jsonv::Value payload = found->ToJSON();
  return output::Outcome{std::move(payload),
                         {output::WithExitCode(0), output::WithTable(RenderDataInfoTable(std::move(*found)))}};
}

}  // namespace data
