/*
 * Builds a client whose surroundings a test can steer and inspect without real delays. The rig
 * passes callbacks and a stream that refer to its own members, so changing the session affects
 * later calls, while waits and trace text collect in the rig. The token source is shared with the
 * client and records each rotation next to the current token.
 */
#pragma once
// A platform client pointed at a fake platform, with a recorded token source,
// a recorded sleeper and a captured debug stream.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "client/client.h"
#include "support/fake_platform.h"

namespace client::testing {

class FakeTokens : public TokenSource {
 public:
  explicit FakeTokens(std::string token) : token_(std::move(token)) {}
  std::string AccessToken() override {
    std::lock_guard lock(mu_);
    return token_;
  }
  void OnRotated(const std::string& token, const std::string& expires_at) override {
    // The token and its record change under one lock, so a request reads either the old token or
    // the new one.
    std::lock_guard lock(mu_);
    token_ = token;
    rotations.emplace_back(token, expires_at);
  }
  std::vector<std::pair<std::string, std::string>> rotations;

 private:
  std::mutex mu_;
  std::string token_;
};

struct ClientRig {
  explicit ClientRig(const std::string& base_url, std::string token = "tok-1") {
    tokens = std::make_shared<FakeTokens>(std::move(token));
    Settings s;
    s.base_url = base_url;
    // This and the sleeper capture the rig's address, so a rig must stay where it was built and
    // not be moved.
    s.session = [this] { return session; };
    s.debug = true;
    s.debug_stream = &debug;
    s.sleeper = [this](std::chrono::milliseconds d, std::stop_token) {
      waits.push_back(d);
      // Returning true at once lets the client go on to its next attempt.
      return true;
    };
    client = std::make_unique<Client>(std::move(s), tokens);
  }
  Session session{"vorn-cli", "en", "proj-1", "cn-a"};
  std::shared_ptr<FakeTokens> tokens;
  std::ostringstream debug;
  std::vector<std::chrono::milliseconds> waits;
  // Declared last and so destroyed first, while the members its callbacks use still exist.
  std::unique_ptr<Client> client;
};

}  // namespace client::testing
