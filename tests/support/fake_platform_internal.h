#pragma once
// Pieces shared by the two servers of the fake platform.
#include <memory>
#include <mutex>
#include <vector>

#include "support/fake_platform.h"

namespace fake {

struct FakePlatform::State {
  mutable std::mutex mu;
  std::vector<Rule> rules;
  std::vector<LoggedRequest> log;

  // Logs the request and takes its answer from the last rule that matches.
  Answer Handle(LoggedRequest req);
};

struct FakePlatform::Server {
  virtual ~Server() = default;
  virtual int port() const = 0;
};

std::unique_ptr<FakePlatform::Server> StartHttplibServer(std::shared_ptr<FakePlatform::State> state, const Options& opts);
std::unique_ptr<FakePlatform::Server> StartRawServer(std::shared_ptr<FakePlatform::State> state, const Options& opts);

const char* ReasonPhrase(int status);

}  // namespace fake
