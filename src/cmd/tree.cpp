// The command tree: one source file per command group.
