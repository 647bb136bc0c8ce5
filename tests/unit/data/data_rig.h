#pragma once
// A platform client and configuration pointed at a fake platform, for the
// data library's network tests.
#include <memory>
#include <string>

#include "client/client.h"
#include "config/config.h"

namespace datatest {

struct DataRig {
  explicit DataRig(const std::string& base, std::string token = "tok") {
    client::Settings s;
    s.base_url = base;
    s.session = [] { return client::Session{"vorn", "en", "P1", "cn-test"}; };
    // Counts a wait instead of sleeping. The lambda keeps this, so the rig must not be moved or
    // copied while http is in use.
    s.sleeper = [this](std::chrono::milliseconds, std::stop_token) {
      ++waits;
      return true;
    };
    http = std::make_unique<client::Client>(s, std::make_shared<Tokens>(std::move(token)));
    cfg.CurrentProject = "P1";
    cfg.CurrentRegion = "cn-test";
    cfg.Language = "en";
  }
  struct Tokens : client::TokenSource {
    explicit Tokens(std::string t) : token(std::move(t)) {}
    std::string AccessToken() override { return token; }
    void OnRotated(const std::string&, const std::string&) override {}
    std::string token;
  };
  config::Config cfg;
  std::unique_ptr<client::Client> http;
  int waits = 0;
};

}  // namespace datatest
