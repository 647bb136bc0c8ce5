#pragma once
// The declarations of the workflow commands: use
// line, aliases, help texts, argument rule, flags and schema entry, without a
// run function. A command's own file completes its declaration with its run
// and the group list in groups.cpp attaches it:
//
//   CommandDef WorkflowInfo() {
//     CommandDef d = WorkflowInfoDeclaration();
//     d.run = Info;
//     return d;
//   }
#include "cmd/command.h"

namespace cmd {

// Catalogue commands.
CommandDef WorkflowInfoDeclaration();
CommandDef WorkflowPlanDeclaration();
CommandDef WorkflowCheckParameterDeclaration();
CommandDef WorkflowRmDeclaration();
CommandDef WorkflowEditDeclaration();

// Workflow-run commands.
CommandDef WorkflowRunDeclaration();
CommandDef WorkflowTasksDeclaration();
CommandDef WorkflowTaskInfoDeclaration();
CommandDef WorkflowTaskLogDeclaration();
CommandDef WorkflowStartDeclaration();
CommandDef WorkflowCancelDeclaration();

}  // namespace cmd
