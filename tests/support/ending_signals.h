#pragma once
// The signals whose default is to end the process and that a staged file's
// guard (platform/staged_file_guard.h) turns into its removal first; the
// fault and real-time signals are not among them.
#include <signal.h>

namespace testsupport {

struct NamedSignal {
  const char* name;
  int sig;
};

inline constexpr NamedSignal kEndingSignals[] = {
    {"SIGINT", SIGINT},   {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},   {"SIGQUIT", SIGQUIT},
    {"SIGPIPE", SIGPIPE}, {"SIGXFSZ", SIGXFSZ}, {"SIGALRM", SIGALRM}, {"SIGUSR1", SIGUSR1},
    {"SIGUSR2", SIGUSR2}, {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
};

}  // namespace testsupport
