// vorn workflow info: one workflow of the current project or of the public
// library, with its parameters, price, related link and, where allowed, its
// WDL source.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/workflow/helpers.h"
#include "codes/names.h"
#include "codes/try.h"
#include "output/table.h"
#include "output/width.h"
#include "wdl/info.h"
#include "wdl/price.h"
#include "wdl/resolve.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Query WDL workflow details.\n"
    "-n names the workflow (required), -v the version (latest when omitted),\n"
    "-p queries the public library.\n\n"
    "Examples:\n"
    "  vorn workflow info -n Hellodemo\n"
    "  vorn workflow info -n Hellodemo -v 1.1.3\n"
    "  vorn workflow info -n Hellodemo -p --output json";

// The same names are read back by ResolveWdlInfoParams, so renaming a flag here needs the same
// change there.
std::vector<FlagDef> Defs() {
  return {
      {.name = "name", .shorthand = "n", .help = "Query details of the workflow with the given name", .required = true},
      {.name = "version", .shorthand = "v", .help = "Query details of the given workflow version, defaults to latest"},
      {.name = "public",
       .shorthand = "p",
       .kind = FlagKind::Bool,
       .help = "Query details of workflows in the public library",
       .schema_default = jsonv::Value(false)}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow info",
          .description = "Query WDL workflow details",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"name", "string"},
                                            {"version", "string"},
                                            {"creator", "string"},
                                            {"inputs", "array"},
                                            {"outputs", "array"},
                                            {"pricing", "object"},
                                            {"source_content", "string"}})};
}

// This text and the next are printed straight above the price table. Each ends in a line break, so
// the table starts on a line of its own.
constexpr const char* kFixedPriceText =
    "此工作流需付费使用，每个任务按单价一口价收费，若任务失败将不收取任务费用，运行任务所需费用将从您所在的计费组扣除。"
    "具体信息可参考《计费说明文档》。\n"
    "工作流使用的次数与对应的折扣、费用信息参考下述表格\n";
constexpr const char* kSubscriptionText =
    "此工作流需订阅使用，订阅工作流运行一次的任务费用由订阅费用与任务运行的资源消耗费用组成。当您提交了一条需订阅使用的任务，"
    "若任务失败，将不会收取您的费用，运行成功任务所需费用将从您所在的计费组扣除。\n"
    "若工作流设置了折扣梯度，计费组使用工作流的次数达到累计数值后，订阅费用将会按照折扣收取。具体信息可参考《计费说明文档》。\n"
    "工作流使用的次数与对应的折扣、费用信息参考下述表格\n";

// Applied to every column of the parameter tables, for inputs and outputs alike.
constexpr int kParamColumnWidth = 35;

// Server text on one of the info lines.
std::string Clean(std::string_view s) { return text::SanitizeText(s, text::Keep::Lines); }

// Tags may arrive in several shapes: null gives an empty text, a single value its own text, and a
// list is joined by commas, so ["a","b"] becomes "a,b". The separator depends on the text so far,
// which means an empty first tag leaves no leading comma.
std::string TagsText(const jsonv::Value& tags) {
  if (!tags.is_array()) return tags.is_null() ? "" : wdl::ValueText(tags);
  std::string out;
  for (const auto& t : tags.as_array()) {
    if (!out.empty()) out += ",";
    out += wdl::ValueText(t);
  }
  return out;
}

// Inputs have five columns and outputs the first three of them. Writes nothing when the list is
// absent or empty.
void RenderWdlParamsTable(std::ostream& w, const wdl::WdlParams& params, wdl::ParamKind kind) {
  if (!params || params->empty()) return;
  const bool input = kind == wdl::ParamKind::Input;
  output::ListTableConfig cfg;
  cfg.Headers = input ? std::vector<std::string>{"参数", "类型", "是否必填", "推荐取值", "参数描述"}
                      : std::vector<std::string>{"参数", "类型", "是否必填"};
  // Sized from the headers, so there is one width per column in both layouts.
  cfg.MaxWidths.assign(cfg.Headers.size(), kParamColumnWidth);
  std::vector<output::Row> rows;
  for (const auto& p : *params) {
    output::Row row{p.name, p.type, p.required ? "是" : "否"};
    // Has to follow the same condition as the headers; otherwise the number of cells would not fit
    // the number of columns.
    if (input) {
      // A parameter without a default shows an empty cell.
      row.emplace_back(p.default_value.value_or(""));
      row.emplace_back(p.description);
    }
    rows.push_back(std::move(row));
  }
  output::RenderListTable(w, cfg, rows);
}

void RenderPriceTable(std::ostream& w, std::vector<output::Row> rows) {
  output::ListTableConfig cfg;
  cfg.Headers = {"运行次数", "折扣优惠", "单价"};
  output::RenderListTable(w, cfg, rows);
}

// The order of the branches matters. A null billing type is handled first, whatever the mode says.
// A gradient subscription without discount rules has no table to show, so it falls through to the
// last branch and prints the plain price line.
void RenderPricing(std::ostream& w, const wdl::WdlPricing& p) {
  if (p.billing_type.is_null()) {
    w << "流程价格：" << Clean(wdl::HandleWdlPrice("")) << "\n";
  } else if (p.mode == "fixed") {
    w << "费用说明：\n" << kFixedPriceText;
    // A fixed price does not depend on the number of runs, so the first two columns hold a dash
    // and only the unit price is filled.
    RenderPriceTable(w, {{"-", "-", p.price}});
  } else if (p.mode == "subscription_gradient" && !p.discount_rules.empty()) {
    w << "费用说明：\n" << kSubscriptionText;
    std::vector<output::Row> rows;
    // Each result must have at least three texts, in the order of the headers: run count,
    // discount, unit price.
    for (const auto& r : wdl::FmtSubPlanDiscountRows(p.discount_rules, p.single_use_fee)) {
      rows.push_back({r[0], r[1], r[2]});
    }
    RenderPriceTable(w, std::move(rows));
  } else {
    w << "流程价格：" << Clean(p.price) << "\n";
  }
}

// Writes the details from top to bottom, one labelled line each. Update time, parameters, link and
// source are left out entirely when there is nothing to show, while the other lines appear even
// with an empty value.
void RenderWdlInfoTable(std::ostream& w, const wdl::InfoPayload& p) {
  // A workflow "A" with the tag "B" is shown as "A B"; without a tag the name stands alone, with
  // no trailing blank.
  w << "工作流名称：" << Clean(p.official_tag.empty() ? p.name : p.name + " " + p.official_tag) << "\n";
  w << "工作流版本：" << Clean(wdl::ValueText(p.version)) << "\n";
  w << "创建时间：" << Clean(p.created_at) << "\n";
  if (!p.updated_at.empty()) w << "更新时间：" << Clean(p.updated_at) << "\n";
  w << "流程创建人：" << Clean(p.creator) << "\n";
  w << "标签：" << Clean(TagsText(p.tags)) << "\n";
  w << "流程描述：" << Clean(p.description) << "\n";
  w << "来源：" << Clean(p.origin) << "\n";
  // Tested here as well as in RenderWdlParamsTable, because the heading is written first and would
  // otherwise stand above nothing.
  if (p.inputs && !p.inputs->empty()) {
    w << "参数【输入】：\n";
    RenderWdlParamsTable(w, p.inputs, wdl::ParamKind::Input);
  }
  if (p.outputs && !p.outputs->empty()) {
    w << "参数【输出】：\n";
    RenderWdlParamsTable(w, p.outputs, wdl::ParamKind::Output);
  }
  RenderPricing(w, p.pricing);
  if (p.related_links) w << "相关链接：" << Clean(*p.related_links) << "\n";
  // The WDL source is the workflow's own file, written as it is (the caller
  // cleans it for a terminal).
  if (!p.source_content.empty()) w << "脚本信息：\n" << p.source_content << "\n";
}

// Reads the query, fetches the payload from one of two sources and then emits it as JSON or as a
// table. Both sources fill the same payload type, so the output part need not know which one was
// used.
RunResult RunWdlInfo(const Run& run, const std::string& project) {
  VORN_TRY_ASSIGN(const auto& q, ResolveWdlInfoParams(run.command));
  if (q.name.empty()) return tl::unexpected(codes::Error(codes::New(codes::kWdlNameMissing)));
  client::Client& c = *run.ctx.client;
  const wdl::LookupScope scope = WdlLookupScope(run, project);

  wdl::InfoPayload payload;
  // The two look-ups report a missing workflow differently: this one gives a payload or an error,
  // while the other can also succeed with nothing, which needs its own check.
  if (q.is_public) {
    VORN_TRY_ASSIGN(payload, wdl::FetchWdlPublicInfo(c, scope, q.name, q.version));
  } else {
    VORN_TRY_ASSIGN(auto found, wdl::FetchWdlInfoResolved(c, scope, q.name, q.version));
    if (!found) return tl::unexpected(Fail(codes::kPublicWdlDetailFailed, "未找到工作流: " + q.name));
    // Moved because the payload can be large and the look-up's result is not used again.
    payload = std::move(*found);
  }
  // A detail may hold 100,000 inputs and as many outputs: each form keeps
  // only what it writes. The JSON forms write the payload's JSON, the
  // payload let go first; the table draws the payload itself, and no JSON
  // of it is made.
  if (run.ctx.format != output::Format::Table) {
    // The JSON has to be made before the payload is replaced on the next line.
    jsonv::Value json = payload.ToJSON();
    payload = wdl::InfoPayload();
    return Emit(run, std::move(json), {output::WithExitCode(0)});
  }
  // Only the table gets the source through Shown; the JSON path above has already returned with
  // the source as it was fetched. This must happen before the payload moves into the lambda.
  payload.source_content = run.ctx.Shown(payload.source_content);
  auto table = [shown = std::move(payload)](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    RenderWdlInfoTable(w, shown);
    return {};
  };
  // The table lambda ignores its JSON argument, so an empty value is enough here.
  return Emit(run, jsonv::Value(), {output::WithExitCode(0), output::WithTable(std::move(table))});
}

RunResult Info(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CatalogueProject(run.ctx));
  return RunWdlInfo(run, project);
}

}  // namespace

// The command can also be called as "detail".
CommandDef WorkflowInfo() {
  return {.use = "info",
          .aliases = {"detail"},
          .short_help = "Query WDL workflow details",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Info};
}

}  // namespace cmd
