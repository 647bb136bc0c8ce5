/*
 * Lets the code that assembles the command tree name every command without including its
 * implementation. Each function takes nothing and returns a CommandDef by value, which
 * BuildCommand turns into a parser command and, where a schema function is set, a registry entry.
 * A declaration does not hold its group's name; AttachGroup puts that in front when it forms the
 * path. A new command therefore needs a declaration here, a definition, and a place in the group
 * list.
 */
#pragma once
// Every command's declaration, one function each in its own file; the group
// list in groups.cpp attaches them.
#include "cmd/command.h"

namespace cmd {

CommandDef AnalysisLs();
CommandDef AnalysisRun();
CommandDef AnalysisInfo();
CommandDef AnalysisLog();
CommandDef AnalysisConsume();
CommandDef AnalysisStart();
CommandDef AnalysisCancel();
CommandDef AnalysisRm();

CommandDef AuthLogin();
CommandDef AuthLogout();

// Its use line is just "ls", as are the names of other list commands may be, so the group it is
// attached to is what sets its path apart.
CommandDef BillingLs();

CommandDef ConfigInit();
CommandDef ConfigShow();
CommandDef ConfigGet();
CommandDef ConfigSet();
CommandDef ConfigLanguage();

CommandDef DataLs();
CommandDef DataCd();
CommandDef DataPwd();
CommandDef DataFind();
CommandDef DataInfo();
CommandDef DataRm();
CommandDef DataUpload();
CommandDef DataDownload();
CommandDef DataCopy();
CommandDef DataMove();
CommandDef DataPush();

CommandDef HistoryLs();
CommandDef HistoryGet();

CommandDef ImageLs();
CommandDef ImageInfo();

CommandDef ProjectCreate();
CommandDef ProjectLs();
CommandDef ProjectCurrent();
CommandDef ProjectSwitch();
CommandDef ProjectDetail();
CommandDef ProjectTags();
CommandDef ProjectOmics();
CommandDef ProjectOmicsTools();

CommandDef RegionLs();
CommandDef RegionSwitch();
CommandDef RegionCurrent();

CommandDef TableLs();
CommandDef TableFind();
CommandDef TableInfo();

CommandDef TerminalLsResource();
CommandDef TerminalOpen();
CommandDef TerminalClose();
CommandDef TerminalExec();
CommandDef TerminalRead();
CommandDef TerminalCreate();
CommandDef TerminalUpload();
CommandDef TerminalDownload();
CommandDef TerminalEdit();
CommandDef WorkflowLs();
CommandDef WorkflowTasks();
CommandDef WorkflowTaskInfo();
CommandDef WorkflowTaskLog();
CommandDef WorkflowStart();
CommandDef WorkflowCancel();
CommandDef WorkflowRm();
CommandDef WorkflowEdit();
CommandDef WorkflowRun();
CommandDef WorkflowInfo();
CommandDef WorkflowPlan();
CommandDef WorkflowCheckParameter();

}  // namespace cmd
