// The configuration loader on any config.yaml text. A text that loads must
// also save and load again to the same record.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"

extern char** environ;

namespace {

std::string g_path;

void Setup() {
  // No VORN_* override may come from the environment running the fuzzer.
  for (bool again = true; again;) {
    again = false;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "VORN_", 5) == 0) {
        std::string name(*e, std::strcspn(*e, "="));
        unsetenv(name.c_str());
        again = true;
        break;
      }
    }
  }
  char tmpl[] = "/tmp/vorn-fuzz-config-XXXXXX";
  const char* home = mkdtemp(tmpl);
  if (home == nullptr) abort();
  setenv("HOME", home, 1);
  std::string dir = std::string(home) + "/.vorn";
  mkdir(dir.c_str(), 0700);
  g_path = config::ConfigPath();
}

void WriteFile(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (f == nullptr) abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  WriteFile(data, size);
  auto cfg = config::Load();
  if (!cfg) {
    if (cfg.error().empty()) abort();
    return 0;
  }
  if (auto saved = config::Save(*cfg); !saved) {
    std::fprintf(stderr, "save failed: %s\n", saved.error().c_str());
    abort();
  }
  auto again = config::Load();
  if (!again) {
    std::fprintf(stderr, "saved file does not load: %s\n", again.error().c_str());
    abort();
  }
  // `language` is read but never written.
  config::Config expect = *cfg;
  expect.Language = again->Language;
  if (!(expect == *again)) {
    std::fprintf(stderr, "record changed by a save and load\n");
    abort();
  }
  return 0;
}
