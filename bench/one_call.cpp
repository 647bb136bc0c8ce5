// A stand-in for a command that makes one platform call, for bench/run.sh
// while no such command is built into vorn: loads the configuration, sends
// GET <path> through the platform client and prints the data as JSON.
//   bench_one_call /api/user/info
#include <iostream>
#include <memory>
#include <string>

#include "client/client.h"
#include "config/config.h"
#include "jsonv/json.h"

namespace {
class NoTokens : public client::TokenSource {
 public:
  std::string AccessToken() override { return ""; }
  void OnRotated(const std::string&, const std::string&) override {}
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_one_call PATH\n";
    return 2;
  }
  auto cfg = config::Load();
  if (!cfg) {
    std::cerr << cfg.error() << "\n";
    return 1;
  }
  client::Settings s;
  s.base_url = cfg->BaseURL;
  client::Client c(std::move(s), std::make_shared<NoTokens>());
  auto r = c.Do(client::WithModule({}, "user"), "GET", argv[1], {client::WithIdempotent(true)});
  if (!r) {
    std::cerr << r.error().Error() << "\n";
    return r.error().ExitCode();
  }
  std::cout << jsonv::Write(r->Data.value_or(jsonv::Value()), {.indent = true}) << "\n";
  return 0;
}
