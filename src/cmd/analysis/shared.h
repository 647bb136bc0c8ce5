#pragma once
// What the analysis commands share: the command's own --output flag, the
// task list tables and the batch commands.
#include <iosfwd>
#include <string>

#include "cmd/command.h"
#include "task/batch.h"

namespace cmd {

// --output/-o, "Output file path": the command's own flag of that name, whose
// value is the output format (no file is written).
FlagDef AnalysisOutputDef();

// The tables of a list payload {"records": [...], "total": n, ...}: one row
// per record (its texts in field order) under the parent or sub-task
// headers, then the paging hint; "暂无数据" when there are no records.
output::EmitResult RenderOfflineParentTable(std::ostream& w, const jsonv::Value& payload);
output::EmitResult RenderOfflineSubTaskTable(std::ostream& w, const jsonv::Value& payload);

// "运行日志：" and the log on lines of their own ("运行日志：" alone for an
// empty log when `always`, nothing otherwise).
void WriteRunLog(std::ostream& w, const std::string& log, bool always);

// The declaration of start, cancel or rm.
CommandDef AnalysisBatchCommand(task::BatchAction action);

}  // namespace cmd
