// The command tree lives here.
